/*
 * Owns a story's stage and runs its script one command at a time. loadSystemDat builds the stage,
 * requestScript sets up a scene's text, and playNext starts it; taps, the skip and auto timer, a
 * chosen answer and the end of a movie then lead back to playNext. `state_` decides what a step
 * may do: Ready takes a command, TimedWait is cut short, Typing only moves to CompleteTyping, and
 * the other states ignore the request. A command that holds up the story therefore has to leave a
 * state other than Ready, and something must set Ready again before the script can go on.
 */
#include "script/ScriptLauncher.h"

#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/NotificationCenter.h"
#include "engine/WheelEvents.h"
#include "engine/actions/Actions.h"
#include "script/IScriptLauncherDelegate.h"
#include "script/ITKSScript.h"
#include "script/ImageLayer.h"
#include "script/MessageBacklog.h"
#include "script/ScriptParams.h"
#include "script/StoryFiles.h"
#include "script/TextPlayer.h"
#include "engine/audio/AudioEngine.h"
#include "script/TKSVideoPlayer.h"
#include "script/commands/TKSeffectcommand.h"
#include "script/commands/TKSselect.h"
#include "script/commands/TKSsestop.h"
#include "script/commands/TKSselectlabel.h"
#include "script/util/TKSutil.h"

namespace {

// Skip and auto mode share this one timer, so each setter removes it only when the other mode is
// off too.
constexpr const char* kSkipKey = "skipModeUpdate";
constexpr const char* kResumeKey = "playNext.resume";

// Every wait-icon definition needs a name, a number interval and an image list.
bool iconsValid(const rapidjson::Value& icons)
{
    script_params::Required need;
    for (const rapidjson::Value& icon : icons.GetArray()) {
        need.text(icon, "id");
        need.array(icon, "images");
        // The object test has to come first, because rapidjson's HasMember asserts on a value of
        // another type. "interval" may be a fraction, while the optional "rotation" must be an
        // integer.
        if (!icon.IsObject() || !icon.HasMember("interval") || !icon["interval"].IsNumber()) return false;
        if (icon.HasMember("rotation") && !icon["rotation"].IsInt()) return false;
    }
    return need.ok;
}

} // namespace

ScriptLauncher* ScriptLauncher::create()
{
    return engine::makeAutoreleased<ScriptLauncher>();
}

// These containers are made once and are not replaced by loadSystemDat, so story variables survive
// the building of a new stage. AllAtOnce delivers a two-finger tap as one set, which touchesBegan
// relies on.
ScriptLauncher::ScriptLauncher()
    : playingSounds(engine::Dictionary::create()),
      runningEffects(engine::Dictionary::create()),
      particles(engine::Dictionary::create()),
      globalFlag_(engine::Dictionary::create()),
      flagData_(engine::Dictionary::create()),
      selectionLabels_(engine::Array::create())
{
    setTouchMode(TouchMode::AllAtOnce);
}

// The wheel observer and the timers capture a bare `this`, so none of them may outlast the
// launcher.
ScriptLauncher::~ScriptLauncher()
{
    engine::NotificationCenter::shared().removeAllObservers(this);
    engine::Scheduler::shared().unscheduleAllForTarget(this);
}

void ScriptLauncher::setDataDir(const std::string& dir)
{
    dataDir_ = dir;
    if (!dir.empty()) engine::FileUtils::shared().addSearchPath(dir, true);
}

// `defaultMessage_` is a bare pointer into `textLayers_` and has to be cleared along with it.
// Clearing `allImageLayer_` makes hasStage false, which stops scene requests and steps until a
// stage is built again.
void ScriptLauncher::clearStage()
{
    removeAllChildren();
    imageLayers_.clear();
    textLayers_.clear();
    defaultMessage_ = nullptr;
    allImageLayer_ = nullptr;
    maskLayer_ = nullptr;
    frontImageArea_ = nullptr;
    particleArea_ = nullptr;
    systemArea_ = nullptr;
    backlog_ = nullptr;
}

// The old stage goes first and everything is checked before the new one is attached. A failed load
// therefore leaves the launcher disabled and without a stage, not with a mixture of two.
bool ScriptLauncher::loadSystemDat(const std::string& file)
{
    clearStage();
    enabled_ = false;
    rapidjson::Document system;
    if (!TKSutil::parseJson(TKSutil::getFileText(file), system) || !system.IsObject()) return false;
    script_params::Required need;
    int width = need.integer(system, "width"), height = need.integer(system, "height");
    const rapidjson::Value& images = need.array(system, "imageLayer");
    const rapidjson::Value& texts = need.array(system, "textLayer");
    const rapidjson::Value& icons = need.array(system, "icon");
    const rapidjson::Value& select = need.object(system, "select");
    int fontSize = need.integer(select, "fontSize");
    std::string fontColor = need.text(select, "fontColor");
    std::vector<std::string> imageIds;
    for (const rapidjson::Value& image : images.GetArray()) imageIds.push_back(need.text(image, "id"));
    // `need` gathers failures across all the reads above, so one test covers them. iconsValid
    // stands last so that it runs only after "icon" has been confirmed as an array.
    if (!need.ok || width <= 0 || height <= 0 || !iconsValid(icons)) return false;

    // Text layers first: one bad element leaves no stage at all.
    std::vector<engine::RefPtr<TextPlayer>> players;
    for (const rapidjson::Value& layer : texts.GetArray()) {
        TextPlayer* player = TextPlayer::create();
        if (!player->initWithJson(layer, {float(width), float(height)}, &icons)) return false;
        players.emplace_back(player);
    }

    screenWidth_ = width;
    screenHeight_ = height;
    // The launcher's origin is the middle of the screen: 960 by 640 gives x from -480 to 480 and y
    // from -320 to 320.
    touchArea_ = {-width / 2.0f, -height / 2.0f, float(width), float(height)};
    allImageLayer_ = engine::Node::create();
    addChild(allImageLayer_.get());
    frontImageArea_ = engine::Node::create();
    allImageLayer_->addChild(frontImageArea_.get());
    for (const std::string& id : imageIds) {
        ImageLayer* layer = ImageLayer::create();
        layer->setLayerId(id);
        layer->setUseLayer(false);
        layer->setVisible(false);
        layer->setScreenSize({float(width), float(height)});
        layer->setCascadeOpacityEnabled(true);
        frontImageArea_->addChild(layer);
        imageLayers_.emplace_back(layer);
    }
    particleArea_ = engine::Node::create();
    allImageLayer_->addChild(particleArea_.get());
    maskLayer_ = engine::RenderTexture::create(width, height);
    // The stage also works without a mask, so code that uses the mask has to test for it, as
    // front2mask does.
    if (maskLayer_) {
        maskLayer_->sprite()->setBlendFunc({770, 771});
        allImageLayer_->addChild(maskLayer_.get(), 1000);
    }
    systemArea_ = engine::Node::create();
    addChild(systemArea_.get());
    for (auto& player : players) {
        player->setVisible(false);
        systemArea_->addChild(player.get());
        textLayers_.push_back(player);
    }
    // The first text layer of the file becomes the default one. The pointer owns nothing;
    // `textLayers_` keeps the player alive.
    defaultMessage_ = textLayers_.empty() ? nullptr : textLayers_.front().get();
    backlog_ = MessageBacklog::create({float(width), float(height)});
    backlog_->setCovered(systemArea_.get());
    addChild(backlog_.get(), 2000);

    // The image is read outside `need`, so leaving it out does not fail the load; showSelect then
    // builds its buttons without a picture.
    selectImage_ = script_params::text(select, "image");
    selectFontSize_ = fontSize;
    selectFontColor_ = TKSutil::string2RGB(fontColor);
    state_ = Ready;
    textSpeed_ = 0.03f;
    enabled_ = true;
    autoSpeed_ = 2.0f;
    skipMode_ = false;
    position_ = 0;
    bgmVolume = seVolume = 1.0f;
    alreadyColorChange_ = notReadingTextSkip_ = saveOnSelect_ = true;
    scriptData_ = TKSutil::getFileText("scriptDatas.dat");
    // Unreadable scene points are replaced by an empty object, and the load still succeeds.
    if (!TKSutil::parseJson(TKSutil::getFileText("scriptPoints.dat"), scriptPoints_)) scriptPoints_.SetObject();
    return true;
}

// Only prepares the scene. Nothing runs until playNext is called, and `state_` is left alone, so a
// caller coming from a waiting state has to set Ready itself, as selectCallback does.
void ScriptLauncher::requestScript(const std::string& sceneName)
{
    if (!hasStage()) return;
    sceneName_ = sceneName;
    lineBase_ = 0;
    lineCount_ = 0;
    position_ = 0;
    sceneText_.clear();
    // Text left over from the scene being left (the rest of a branch or a choice block) would
    // otherwise run inside the next one.
    pendingScript_.clear();
    pendingOffset_ = 0;
    expandScript(sceneName);
}

// A loop rather than recursion: commands that finish at once ask for the next step from
// inside play, and a long run of them (or a jump loop) must not grow the stack.
void ScriptLauncher::playNext()
{
    if (inPlayNext_) {
        // Requests made during a step are only noted, and several of them still lead to just one
        // further step.
        playNextAgain_ = true;
        return;
    }
    inPlayNext_ = true;
    // A command or the delegate may drop the last outside reference during a step. This one keeps
    // the members valid until `inPlayNext_` has been reset.
    engine::RefPtr<ScriptLauncher> keep(this);
    int steps = 0;
    do {
        playNextAgain_ = false;
        stepOnce();
        if (++steps >= kMaxStepsPerCall && playNextAgain_) {
            // The rest waits for the next frame, so the window keeps drawing.
            playNextAgain_ = false;
            scheduleOnce(kResumeKey, [this](float) { playNext(); }, 0);
        }
    } while (playNextAgain_);
    inPlayNext_ = false;
}

void ScriptLauncher::stepOnce()
{
    if (!enabled_ || !hasStage()) return;
    if (state_ == Typing) {
        // The request is spent on completing the text, and no command is read. Further requests
        // are ignored until the state becomes Ready again.
        state_ = CompleteTyping;
        return;
    }
    if (state_ == TimedWait) state_ = Ready;
    else if (state_ != Ready) return;
    autoTimer_ = 0;
    ITKSScript* command = parseNext();
    if (!command) {
        // Leaving Ready here keeps later taps and timer ticks from reporting the end of the scene
        // again.
        state_ = Finished;
        if (delegate_) delegate_->scriptComplete();
        return;
    }
    engine::TextureCache::shared().removeUnusedTextures();
    auto& scheduler = engine::Scheduler::shared();
    // Commands that have finished since the last step are dropped here, so the list does not grow
    // with the length of the story.
    std::erase_if(runningCommands_, [&](const engine::RefPtr<ITKSScript>& c) { return !scheduler.isUpdateScheduled(c.get()); });
    command->play(this);
    // A command still scheduled after play goes on running over several frames. It is kept so that
    // stopLauncher can find and unschedule it.
    if (scheduler.isUpdateScheduled(command)) runningCommands_.emplace_back(command);
    if (delegate_) delegate_->scriptStep(command);
    // Gives back the reference that parseNext handed over. It has to come last, because the
    // scheduler test and the delegate still use the command.
    command->release();
}

void ScriptLauncher::setSkipMode(bool on)
{
    skipMode_ = on;
    if (on) {
        autoMode_ = false;
        autoTimer_ = -1;
        schedule(kSkipKey, [this](float dt) { skipModeUpdate(dt); });
    } else if (!autoMode_) {
        unschedule(kSkipKey);
    }
}

void ScriptLauncher::setAutoMode(bool on)
{
    autoMode_ = on;
    if (on) {
        skipMode_ = false;
        // Restarting the count gives the text now on screen the full `autoSpeed_` delay.
        autoTimer_ = 0;
        schedule(kSkipKey, [this](float dt) { skipModeUpdate(dt); });
    } else if (!skipMode_) {
        unschedule(kSkipKey);
    }
}

void ScriptLauncher::skipModeUpdate(float dt)
{
    if (backlog_ && backlog_->isOpen()) return;
    if (skipMode_) {
        // Skip mode asks on every tick whatever the state is; stepOnce decides whether the request
        // has any effect.
        playNext();
        return;
    }
    // Only time spent in Ready counts, so typing and waits do not shorten the pause. With
    // `autoSpeed_` at 2.0 and ticks of 0.5 s, the fourth Ready tick takes the step, and stepOnce
    // sets the count back to 0.
    if (!autoMode_ || state_ != Ready) return;
    autoTimer_ += dt;
    if (autoTimer_ >= autoSpeed_) playNext();
}

void ScriptLauncher::setSelectScript(TKSselect* select)
{
    selectScript_ = select;
}

void ScriptLauncher::showSelect()
{
    state_ = Choosing;
    if (!systemArea_) return;
    // A two-finger tap may have hidden the system area, and the choice buttons are its children.
    systemArea_->setVisible(true);
    if (defaultMessage_) defaultMessage_->setVisible(true);
    int n = static_cast<int>(selectionLabels_->count());
    // Only a picture that loaded is asked for again (from the texture cache): a name that is
    // no picture costs one read, not one per button.
    engine::Sprite* probe = storyPicture(selectImage_);
    float h = probe ? probe->contentSize().height : 0;
    int leading = selectScript_ ? selectScript_->getLeading() : 8;
    int total = static_cast<int>((n - 1) * leading + n * h);
    // The first button sits half the block's height above the middle. Three labels with a picture
    // 60 high and a leading of 8 on a screen 640 high give a total of 196, so y runs 98, 30, -38.
    int y = screenHeight_ / 2 - (screenHeight_ - total) / 2;
    for (int i = 0; i < n; ++i) {
        auto* choice = selectionLabels_->at<TKSselectlabel>(i);
        engine::Sprite* button = probe ? storyPicture(selectImage_) : nullptr;
        // An empty sprite takes the place of a missing picture, so each label still has a node
        // under its own tag.
        if (!button) button = engine::Sprite::create();
        button->setPosition({0, float(y)});
        engine::Size size = button->contentSize();
        engine::Label* label = engine::Label::create(choice ? choice->getLabel() : "", TextPlayer::kFont, float(selectFontSize_),
                                                     {size.width, float(selectFontSize_)}, engine::TextHAlignment::Center,
                                                     engine::TextVAlignment::Center);
        if (label) {
            label->setColor(selectFontColor_);
            label->setPosition({size.width / 2, size.height / 2});
            button->addChild(label);
        }
        systemArea_->addChild(button, 1, kChoiceTag + i);
        y = static_cast<int>(y - (leading + h));
    }
    // Switching `saveOnSelect_` off suppresses a single autosave: the next choice shown skips it
    // and switches it on again.
    if (saveOnSelect_) {
        if (delegate_) delegate_->autoSave();
    } else {
        saveOnSelect_ = true;
    }
    if (delegate_) delegate_->showSelect();
}

void ScriptLauncher::selectCallback(TKSselectlabel* label)
{
    // Clearing the label list below may release the last other reference to `label`, which is
    // still needed for getCall.
    engine::RefPtr<TKSselectlabel> keep(label);
    // The count has to be read before the list is cleared, since it tells how many button tags to
    // remove.
    int n = static_cast<int>(selectionLabels_->count());
    for (int i = 0; i < n; ++i) systemArea_->removeChildByTag(kChoiceTag + i);
    selectionLabels_->clear();
    // Ready has to be set before playNext, because a step in the Held state left by the tap would
    // be ignored.
    state_ = Ready;
    requestScript(label ? label->getCall() : std::string());
    playNext();
}

// Never returns null: an unknown id, or a named area that does not exist yet, gives the launcher
// itself. The three fixed names win over layer ids, and an image layer wins over a text layer with
// the same id.
engine::Node* ScriptLauncher::findLayer(const std::string& id)
{
    engine::Node* area = nullptr;
    if (id == "allImageLayer") area = allImageLayer_.get();
    else if (id == "frontImage") area = frontImageArea_.get();
    else if (id == "allSystemLayer") area = systemArea_.get();
    else {
        for (auto& layer : imageLayers_)
            if (layer->getLayerId() == id) return layer.get();
        for (auto& player : textLayers_)
            if (player->getPlayerId() == id) return player.get();
    }
    return area ? area : this;
}

void ScriptLauncher::textLayerViewChange(TextPlayer* player)
{
    // At most one text layer stays visible; passing null hides them all.
    for (auto& layer : textLayers_) layer->setVisible(layer == player);
}

void ScriptLauncher::front2mask()
{
    if (!maskLayer_ || !frontImageArea_) return;
    maskLayer_->sprite()->setOpacity(255);
    if (!maskLayer_->beginWithClear({0, 0, 0, 0})) return;
    engine::Vec2 was = frontImageArea_->position();
    // The area is centred on its origin while the texture counts from a corner, so it is moved by
    // half the screen for the drawing, (480, 320) at 960 by 640, and then put back.
    frontImageArea_->setPosition({float(screenWidth_ / 2), float(screenHeight_ / 2)});
    maskLayer_->drawNode(frontImageArea_.get());
    frontImageArea_->setPosition(was);
    maskLayer_->end();
}

void ScriptLauncher::screenFlip()
{
    bool back = false;
    for (auto& layer : imageLayers_) {
        const std::string& id = layer->getLayerId();
        // A single layer in use whose id begins with "back" is enough to have every layer updated
        // with `back` set.
        if (layer->getUseLayer() && id.size() >= 4 && id.compare(0, 4, "back") == 0) {
            back = true;
            break;
        }
    }
    for (auto& layer : imageLayers_) layer->updateTextureWithClean(back);
}

void ScriptLauncher::stopLauncher()
{
    // Disabling comes first, so a playNext set off by the shutdown below does nothing.
    enabled_ = false;
    unscheduleAllSelectors();
    for (auto& command : runningCommands_) engine::Scheduler::shared().unscheduleUpdate(command.get());
    runningCommands_.clear();
    engine::NotificationCenter::shared().removeAllObservers(this);
    // Running effects end where they would have ended; the music and the effects stop.
    for (const std::string& id : runningEffects->keys()) TKSeffectcommand::finishEffect(this, id);
    runningEffects->clear();
    engine::AudioEngine::shared().stopBackgroundMusic();
    bgmFile.clear();
    TKSsestop::stopAll(this);
    // The video player is shared, so it is stopped only when it is playing for this launcher.
    if (TKSVideoPlayer::getInstance()->getCallNode() == this) TKSVideoPlayer::getInstance()->stop();
    scriptData_.clear();
    // clear alone may keep the memory, and the archive can be large. Another scene needs
    // loadSystemDat to read it again.
    scriptData_.shrink_to_fit();
    if (!dataDir_.empty()) {
        engine::FileUtils::shared().removeSearchPath(dataDir_);
        engine::FileUtils::shared().purgeCachedEntries();
    }
}

std::string ScriptLauncher::dataPath(const std::string& name) const
{
    if (dataDir_.empty() || !engine::FileUtils::isConfinedRelativePath(name)) return {};
    std::string path = dataDir_.back() == '/' ? dataDir_ + name : dataDir_ + "/" + name;
    return engine::FileUtils::fileExists(path) ? path : std::string();
}

void ScriptLauncher::moviePlaybackFinished()
{
    // A late or repeated report must not push the script on once the movie's wait has ended.
    if (state_ != MoviePlaying) return;
    state_ = Ready;
    playNext();
}

void ScriptLauncher::onEnter()
{
    engine::Layer::onEnter();
    setTouchEnabled(true);
    // The observer is held only between onEnter and onExit, so a launcher that is off the stage
    // does not react to the wheel.
    engine::NotificationCenter::shared().addObserver(this, [this](engine::Ref* turn) { wheelTurned(turn); }, engine::kWheelNotification);
}

void ScriptLauncher::onExit()
{
    setTouchEnabled(false);
    engine::NotificationCenter::shared().removeObserver(this, engine::kWheelNotification);
    engine::Layer::onExit();
}

void ScriptLauncher::touchesBegan(const engine::TouchSet& touches)
{
    // `backlog_` is created and cleared together with `systemArea_`, so this test also covers its
    // use below.
    if (!enabled_ || touches.empty() || !systemArea_) return;
    if (backlog_->isOpen()) {
        backlog_->close();
        return;
    }
    engine::Touch* touch = touches.front();
    // The movie takes its own taps.
    if (state_ == MoviePlaying) return;
    if (state_ == Choosing) {
        int n = static_cast<int>(selectionLabels_->count());
        for (int i = 0; i < n; ++i) {
            engine::Node* button = systemArea_->childByTag(kChoiceTag + i);
            if (!button || !button->boundingBox().contains(systemArea_->convertToNodeSpace(touch->location()))) continue;
            // Held blocks further taps and steps while the button animates for 0.1 + 0.1 + 0.3 =
            // 0.5 s, so one choice cannot be made twice.
            state_ = Held;
            // The callback runs after the animation, so it holds references to both the label and
            // the launcher until then.
            engine::RefPtr<TKSselectlabel> choice(selectionLabels_->at<TKSselectlabel>(i));
            engine::RefPtr<ScriptLauncher> self(this);
            button->runAction(engine::Sequence::create({engine::ScaleTo::create(0.1f, 1.2f), engine::ScaleTo::create(0.1f, 1.0f),
                                                        engine::DelayTime::create(0.3f),
                                                        engine::CallFunc::create([self, choice]() { self->selectCallback(choice.get()); })}));
            return;
        }
        // A tap beside the buttons is swallowed here; otherwise it would be treated as a request
        // to go on.
        return;
    }
    // Below 2 are Ready and Typing, the states in which several fingers hide or show the text
    // without moving the story on.
    if (touches.size() > 1 && state_ < 2) {
        systemArea_->setVisible(!systemArea_->isVisible());
        return;
    }
    if (touchArea_.contains(convertToNodeSpace(touch->location()))) playNext();
}

void ScriptLauncher::addToBacklog(const std::string& speaker, const std::string& text)
{
    // Lines without text are left out, and without a stage the call does nothing.
    if (backlog_ && !text.empty()) backlog_->add(speaker, text);
}

void ScriptLauncher::wheelTurned(engine::Ref* turn)
{
    engine::Vec2 at;
    float dy = 0;
    if (!enabled_ || !backlog_ || !engine::readWheel(turn, at, dy) || dy == 0) return;
    if (dy > 0 && !backlog_->isOpen()) {
        // An empty list does not open, and the turn that opens the list is not also used to scroll
        // it.
        if (backlog_->size() > 0) backlog_->open();
        return;
    }
    backlog_->scroll(dy);
}

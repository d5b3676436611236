/*
 * Plays one story scene from entry to hand-over. Once the transition has finished, a short timer
 * starts the download, whose notification carries a version; a number of zero or more leads on to
 * building the launcher, adding the buttons and playing. From then on touches and keys change the
 * launcher's skip and auto modes, and a scheduled check keeps the buttons in line with them. The
 * scene ends in scriptComplete(), which picks the next scene, or in fail(), which shows an error.
 * Both set finished_, so only the first of them takes effect.
 */
#include "script/ScriptLayer.h"

#include "battle/StoryBlock.h"
#include "battle/TouchMarker.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/KeyEvents.h"
#include "engine/MenuItem.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "engine/TouchArea.h"
#include "engine/Value.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "widgets/ErrorRestart.h"
#include "main/MainLayer.h"
#include "net/GDTDownloader.h"
#include "net/GdtHttpRequest.h"
#include "script/MessageBacklog.h"
#include "script/ScriptLauncher.h"
#include "state/GlobalConfig.h"

using namespace engine;

namespace {

// Looked up afresh on each call and not kept. The cast turns an unset block, or an object of
// another type, into null, so callers test the result.
StoryBlock* chosenBlock()
{
    return dynamic_cast<StoryBlock*>(GlobalConfig::sharedObject()->storyBlock.get());
}

// Item 0 is the off picture and item 1 the on picture; setState(), toggle() and showModes() rely
// on that order. If either sprite cannot be made there is no button, and addButtons() leaves it
// out.
MenuItemToggle* twoStateButton(const std::string& off, const std::string& on)
{
    MenuItemSprite* normal = MenuItemSprite::createWithFrameNames(off);
    MenuItemSprite* selected = MenuItemSprite::createWithFrameNames(on);
    if (!normal || !selected) return nullptr;
    return MenuItemToggle::createWithItems({normal, selected});
}

// Changes only the look of the button, index and highlight together; the launcher's mode is left
// to the caller. Null is accepted because either button may be missing.
void setState(MenuItemToggle* button, bool on)
{
    if (!button) return;
    button->setSelectedIndex(on ? 1 : 0);
    if (on) button->selected();
    else button->unselected();
}

} // namespace

Scene* ScriptLayer::sceneWithKey(const std::string& key)
{
    Scene* scene = Scene::create();
    scene->addChild(TouchMarker::create(), TouchMarker::kZOrder, TouchMarker::kTag);
    // No scene name is passed: outside album mode sceneName() takes it from the chosen block when
    // it is needed.
    scene->addChild(create(key, kModeBattle));
    return scene;
}

Scene* ScriptLayer::sceneWithAlbum(const std::string& key, const std::string& sceneName, int albumPage)
{
    Scene* scene = Scene::create();
    scene->addChild(create(key, kModeAlbum, sceneName, albumPage));
    return scene;
}

ScriptLayer* ScriptLayer::create(const std::string& key, const std::string& mode, const std::string& albumScene,
                                 int albumPage)
{
    return makeAutoreleased<ScriptLayer>(key, mode, albumScene, albumPage);
}

ScriptLayer::ScriptLayer(std::string key, std::string mode, std::string albumScene, int albumPage)
    : key_(std::move(key)), mode_(std::move(mode)), albumScene_(std::move(albumScene)), albumPage_(albumPage)
{
    // Textures nobody uses go first, so their memory is free before the atlas is loaded.
    TextureCache::shared().removeUnusedTextures();
    SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas);
    setTouchMode(TouchMode::OneByOne);
    setTouchPriority(0);
    // A touch claimed by touchBegan() goes no further, so pressing a button does not also act on
    // what lies below it.
    setSwallowsTouches(true);
}

ScriptLayer::~ScriptLayer()
{
    NotificationCenter::shared().removeAllObservers(this);
    if (!launcher_) return;
    // Cleared before the stop, so nothing the launcher does while stopping can call back into a
    // layer that is being destroyed.
    launcher_->setDelegate(nullptr);
    // Stopping unschedules every update of the script priorities, the next scene's included:
    // a launcher stopped at the story's end is not stopped again once that scene runs.
    if (!finished_) launcher_->stopLauncher();
}

std::string ScriptLayer::sceneName() const
{
    if (mode_ == kModeAlbum) return albumScene_;
    StoryBlock* block = chosenBlock();
    return block ? block->eventId : std::string();
}

void ScriptLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // The flag is never cleared, so a second call for the same layer does not start a second
    // download.
    if (scheduled_) return;
    scheduled_ = true;
    scheduleOnce("download", [this](float) { startDownload(); }, kDownloadDelay);
}

void ScriptLayer::onExit()
{
    // Whatever the download did: a downloader finishing after the scene left must find no one.
    NotificationCenter::shared().removeAllObservers(this);
    observing_ = false;
    TextureCache::shared().removeUnusedTextures();
    setTouchEnabled(false);
    Layer::onExit();
}

void ScriptLayer::startDownload()
{
    // Album mode needs no block, since its scene name came in through the constructor.
    if (mode_ != kModeAlbum && !chosenBlock()) {
        // Nothing chosen on a quest map: nothing to play, so the player goes back home.
        scriptComplete();
        return;
    }
    // The key becomes a folder under the library directory and part of a URL.
    if (!GDTDownloader::isSafeSetName(key_)) {
        fail();
        return;
    }
    // Added before startDownload(), so a notification posted during that very call is not missed.
    NotificationCenter::shared().addObserver(this, [this](Ref* version) { downloadComplete(version); },
                                             GDTDownloader::kNotification);
    observing_ = true;
    std::string base = Settings::shared().contentUrl;
    // Adds the slash only where it is missing: base "content" and key "s01" give "content/s01/",
    // as does "content/". An empty base stays empty and gives "s01/".
    if (!base.empty() && base.back() != '/') base += '/';
    GDTDownloader* downloader = GDTDownloader::create();
    downloader->setSetName(key_);
    // Script sets are always checked afresh, so a failed try leaves nothing to skip next time.
    downloader->setCurrentVersion(0);
    downloader->setBaseUrl(base + key_ + "/");
    downloader->setDownloadScene(sceneName());
    downloader->startDownload();
}

void ScriptLayer::downloadComplete(Ref* version)
{
    // One answer is enough: with the observer gone, a later notification cannot start the story
    // twice.
    NotificationCenter::shared().removeObserver(this, GDTDownloader::kNotification);
    observing_ = false;
    double reported = -1;
    // Anything that is not a number counts as a failure, and so does a negative one: 0 and 7 go on
    // to the story, -1 ends in the error.
    if (!readNumber(version, reported) || reported < 0) {
        fail();
        return;
    }
    startStory();
}

void ScriptLayer::startStory()
{
    // Held locally until the system file has loaded. On failure launcher_ stays null, and the
    // destructor has no launcher to deal with.
    RefPtr<ScriptLauncher> launcher(ScriptLauncher::create());
    launcher->setDelegate(this);
    launcher->setDataDir(FileUtils::shared().libraryPath() + key_ + "/");
    if (!launcher->loadSystemDat(kSystemFile)) {
        // Without a delegate the stop cannot report an end of story here, which would hand over to
        // another scene instead of showing the error.
        launcher->setDelegate(nullptr);
        launcher->stopLauncher();
        fail();
        return;
    }
    ready_ = 1;
    setTouchEnabled(true);

    Size window = Director::shared().winSize();
    // The launcher's origin sits at the middle of the window, so positions inside it count from
    // there.
    launcher->setPosition({window.width / 2, window.height / 2});
    if (Node* system = launcher->getSystemArea()) system->setVisible(false);
    addChild(launcher.get(), kLauncherZOrder);
    // Must be set before addButtons(), which reaches the system area through launcher_.
    launcher_ = launcher;
    addButtons();
    schedule("modes", [this](float dt) { showModes(dt); });
    NotificationCenter::shared().addObserver(this, [this](Ref* event) { keyEvent(event); }, kKeyNotification);

    // Play starts last. The buttons, the mode check and the key observer are in place by then, so
    // scriptComplete() can take them down even if the story ends at once.
    launcher_->requestScript(sceneName());
    launcher_->playNext();
}

void ScriptLayer::addButtons()
{
    Node* system = launcher_->getSystemArea();
    if (!system) return;
    Size window = Director::shared().winSize();
    skip_ = twoStateButton("script_skip.png", "script_skip_selected.png");
    if (skip_) {
        // Measured from the centre towards the top right corner: in a 960 by 640 window skip lands
        // at (425, 260) and auto, 100 lower, at (425, 160). The close button has a fixed place
        // whatever the window size.
        skip_->setPosition({window.width / 2 - 55, window.height / 2 - 60});
        system->addChild(skip_, 0, kSkipTag);
    }
    auto_ = twoStateButton("script_auto.png", "script_auto_selected.png");
    if (auto_) {
        auto_->setPosition({window.width / 2 - 55, window.height / 2 - 160});
        system->addChild(auto_, 0, kAutoTag);
    }
    close_ = Sprite::createWithSpriteFrameName("script_textclose.png");
    if (close_) {
        close_->setPosition({400, -175});
        system->addChild(close_, 0, kCloseTag);
    }
}

// Shares finished_ with scriptComplete(), so an error after the end is ignored, and after an error
// touches, keys and a late end of story do nothing.
void ScriptLayer::fail()
{
    if (finished_) return;
    finished_ = true;
    ErrorRestart::showError(GdtHttpRequest::kNetworkError);
}

bool ScriptLayer::touchBegan(Touch* touch)
{
    // Returning false leaves the touch to other listeners, as happens before the story is ready
    // and after it has ended.
    if (ready_ != 1 || !launcher_ || finished_) return false;
    // By rectangle alone: hidden buttons still answer at their places.
    if (close_ && nodeContainsTouch(*close_, *touch)) {
        if (Node* system = launcher_->getSystemArea()) system->setVisible(false);
        return true;
    }
    if (auto_ && nodeContainsTouch(*auto_, *touch)) {
        toggle(auto_, skip_, false);
        return true;
    }
    if (skip_ && nodeContainsTouch(*skip_, *touch)) {
        toggle(skip_, auto_, true);
        return true;
    }
    return false;
}

void ScriptLayer::toggle(MenuItemToggle* pressed, MenuItemToggle* other, bool skip)
{
    // Index 0 means the button was off, so this press turns it on. Only the pressed mode is sent
    // to the launcher; the other button is merely drawn as off, and showModes() corrects it if the
    // launcher still reports that mode as on.
    bool on = pressed->selectedIndex() == 0;
    setState(pressed, on);
    if (skip) launcher_->setSkipMode(on);
    else launcher_->setAutoMode(on);
    setState(other, false);
}

void ScriptLayer::keyEvent(Ref* event)
{
    std::string key;
    bool down = false;
    if (!readKey(event, key, down) || !launcher_ || finished_ || ready_ != 1) return;
    if (key == kKeyControl) {
        // Skips while held; a skip the player switched on by button stays on.
        if (down && !launcher_->getSkipMode()) {
            launcher_->setSkipMode(true);
            // Remembers that the key, not the button, began the skip. A repeated key-down finds
            // the mode already on and changes nothing; the release ends the skip only when this
            // flag is set.
            skipHeld_ = true;
        } else if (!down && skipHeld_) {
            launcher_->setSkipMode(false);
            skipHeld_ = false;
        }
        return;
    }
    // Control is the one key whose release matters; the others act on the press alone.
    if (!down) return;
    if (key == kKeySpace || key == kKeyReturn) {
        // As a tap on the stage: the backlog closes first, choices wait for a tap on them.
        if (MessageBacklog* backlog = launcher_->getBacklog(); backlog && backlog->isOpen()) backlog->close();
        else if (launcher_->getState() != ScriptLauncher::Choosing) launcher_->playNext();
    } else if (key == kKeyA && auto_) {
        toggle(auto_, skip_, false);
    } else if (key == kRightClick) {
        // As a two-finger tap: only while no command holds the stage.
        Node* system = launcher_->getSystemArea();
        // Relies on the order of the launcher's states: Typing and the values below it allow
        // hiding, higher ones do not.
        if (system && launcher_->getState() <= ScriptLauncher::Typing) system->setVisible(!system->isVisible());
    }
}

void ScriptLayer::showModes(float)
{
    // The launcher leaves skip or auto by itself (unread text, a choice, the other mode), and the
    // buttons must say so.
    if (!launcher_) return;
    // Redraws a button only when its index and the launcher's mode differ, so an unchanged mode
    // costs just the comparison.
    if (skip_ && (skip_->selectedIndex() == 1) != launcher_->getSkipMode()) setState(skip_, launcher_->getSkipMode());
    if (auto_ && (auto_->selectedIndex() == 1) != launcher_->getAutoMode()) setState(auto_, launcher_->getAutoMode());
}

void ScriptLayer::scriptComplete()
{
    if (finished_) return;
    finished_ = true;
    // There is no launcher yet when startDownload() ends the scene for want of a block.
    if (launcher_) launcher_->stopLauncher();
    unschedule("modes");
    NotificationCenter::shared().removeObserver(this, kKeyNotification);
    GlobalConfig* config = GlobalConfig::sharedObject();
    if (mode_ == kModeAlbum) {
        Scene* album = MainLayer::scene(MainLayer::kPageAlbum);
        RefPtr<Dictionary> params(Dictionary::create());
        params->setInt("lastPage", albumPage_);
        // The page to reopen travels through the shared config, not through the call that makes
        // the album scene.
        config->pageParams = params;
        handOver(album);
        return;
    }
    StoryBlock* block = chosenBlock();
    Scene* next = nullptr;
    // Three cases end on the home page: no block, a block without a battle, and a battle scene
    // that could not be made, since next is still null after each.
    if (block && block->battle) {
        RefPtr<Dictionary> params(Dictionary::create());
        params->setInt("partyIdx", static_cast<int>(config->partyIdx));
        params->setString("areaId", block->areaId);
        next = SceneRoutes::makeScene(SceneRoutes::kBattle, params.get());
    }
    // The main scene returns to the quest map while storyBlock is set.
    if (!next) next = MainLayer::scene(MainLayer::kPageHome);
    handOver(next);
}

void ScriptLayer::handOver(Scene* next)
{
    Director::shared().replaceScene(TransitionCrossFade::create(kHandOverFade, next));
}

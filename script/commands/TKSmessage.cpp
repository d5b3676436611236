/*
 * Shows one message in a text layer, either at once or typed out over several frames. play fills
 * in the script variables, sets up face, name and color, writes the backlog and marks the key as
 * read, then chooses how the text appears. While typing, update works out the visible part from
 * the elapsed time, and finishTyping puts up the whole text, whether the time has run out or the
 * launcher asked for completion. prefix_ keeps what stood in the field before and goes in front of
 * the text at each step.
 */
#include "script/commands/TKSmessage.h"

#include "engine/Scheduler.h"
#include "script/ImageLayer.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/TextPlayer.h"
#include "script/util/TKSutil.h"

namespace {
constexpr int kUpdatePriority = 1000;
}

void TKSmessage::setParam(const rapidjson::Value& params)
{
    target_ = script_params::text(params, "target");
    label_ = script_params::text(params, "label");
    faceFile_ = script_params::text(params, "faceFile");
    voiceFile_ = script_params::text(params, "voiceFile");
    positionFix_ = script_params::flag(params, "positionFix");
    append_ = script_params::flag(params, "append");
}

void TKSmessage::play(ScriptLauncher* launcher)
{
    launcher_ = launcher;
    engine::Dictionary* global = launcher->getGlobalFlag();
    // A target that names no text layer falls back to the default one.
    layer_ = target_.empty() ? nullptr : dynamic_cast<TextPlayer*>(launcher->findLayer(target_));
    if (!layer_) layer_ = launcher->getDefaultMessage();
    if (!layer_ || !layer_->getTextField()) {
        // Nowhere to show it: it counts as read and the script goes on.
        global->setBool(key_, true);
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    launcher->textLayerViewChange(layer_);
    launcher->setState(ScriptLauncher::Typing);
    launcher->getSystemArea()->setVisible(true);
    layer_->waitIconVisible("");
    engine::Label* field = layer_->getTextField();
    if (!append_) {
        field->setString("");
        field->removeAllChildren();
    }
    // Variables are replaced when the message is played, so the text shows their values at that
    // moment.
    shownText_ = TKSutil::replaceScriptString(text_, launcher->getFlagData(), global);
    std::string name = label_.empty() ? std::string() : TKSutil::replaceScriptString(label_, launcher->getFlagData(), global);

    if (ImageLayer* face = layer_->getFaceImage(); face && face->getUseLayer()) {
        if (!faceFile_.empty()) {
            // A face that cannot be shown shows none, not the previous speaker's.
            face->setFileName("");
            face->updateTexture();
            face->setFileName(faceFile_);
            face->updateTexture();
            face->setVisible(true);
        } else {
            face->setVisible(false);
        }
    }
    if (engine::Label* nameField = layer_->getLabelField()) nameField->setString(name);
    launcher->addToBacklog(name, shownText_);

    // Read before the key is set below, otherwise a message would count as read on its first
    // showing.
    bool read = global->has(key_);
    // An unread message ends skip mode unless unread text may be skipped too. This has to come
    // before the check of skip mode further down, so that the message is typed normally.
    if (launcher->getSkipMode() && !launcher->getNotReadingTextSkip() && !read) launcher->setSkipMode(false);
    if (read) {
        field->setColor(layer_->getAlreadyFontColor());
    } else {
        global->setBool(key_, true);
        field->setColor(layer_->getFontColor());
    }

    // Such a message appears whole, without wait icon, and the script goes on by itself through
    // the scheduler instead of from within this call.
    if (positionFix_) {
        field->setString(field->string() + shownText_);
        launcher->setState(ScriptLauncher::Ready);
        engine::RefPtr<ScriptLauncher> keep(launcher);
        launcher->scheduleOnce("message.positionFix", [keep](float) { keep->playNext(); }, 0);
        return;
    }
    // Taken after the clearing above, so it is empty unless the message is appended.
    prefix_ = field->string();
    launcher->setLastMessage(shownText_);
    // A text speed of 0 shows the text at once; update divides by the speed.
    if (launcher->getTextSpeed() != 0 && !launcher->getSkipMode()) {
        shown_ = 0;
        elapsed_ = 0;
        length_ = TKSutil::UTF8length(shownText_);
        engine::Scheduler::shared().scheduleUpdateFor(this, kUpdatePriority);
        return;
    }
    field->setString(append_ ? prefix_ + shownText_ : shownText_);
    layer_->waitIconVisible(kWaitIcon);
    // playNext is not called here, so the text stays until the launcher is moved on from
    // elsewhere.
    launcher->setState(ScriptLauncher::Ready);
}

void TKSmessage::finishTyping()
{
    layer_->getTextField()->setString(prefix_ + shownText_);
    layer_->waitIconVisible(kWaitIcon);
    launcher_->setState(ScriptLauncher::Ready);
    engine::Scheduler::shared().unscheduleUpdate(this);
}

void TKSmessage::update(float dt)
{
    // While the launcher is disabled no time is counted, so typing resumes where it stood.
    if (!launcher_->getEnabled()) return;
    engine::RefPtr<TKSmessage> keep(this); // unscheduling drops the scheduler's reference
    switch (launcher_->getState()) {
    case ScriptLauncher::Typing: {
        elapsed_ += dt;
        // The text speed is the seconds per character: at 0.05, after 0.32 s, 6 characters are
        // visible.
        int n = static_cast<int>(elapsed_ / launcher_->getTextSpeed());
        if (n >= length_) {
            finishTyping();
        } else if (n != shown_) {
            shown_ = n;
            layer_->getTextField()->setString(prefix_ + TKSutil::UTF8substr(shownText_, n));
        }
        break;
    }
    case ScriptLauncher::CompleteTyping:
        finishTyping();
        break;
    default:
        // In other states typing is over for this command, and the field is left as it is.
        engine::Scheduler::shared().unscheduleUpdate(this);
        break;
    }
}

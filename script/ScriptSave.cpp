// Saving the running story and resuming it from a save.
#include "script/ScriptLauncher.h"

#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/audio/AudioEngine.h"
#include "script/ITKSScript.h"
#include "script/ImageLayer.h"
#include "script/SaveObject.h"
#include "script/TextPlayer.h"
#include "script/commands/TKSselect.h"
#include "script/util/TKSutil.h"

#include <cmath>
#include <ctime>

// Builds script text that brings back the stage: the scripts of the front image layers in child
// order, a fade, then the music if there is any. saveData() stores it and loadData() queues it.
std::string ScriptLauncher::preloadScript() const
{
    std::string script;
    if (frontImageArea_)
        for (engine::Node* child : frontImageArea_->children())
            if (auto* layer = dynamic_cast<ImageLayer*>(child)) script += layer->getScript();
    // The leading line break ends whatever the image scripts left open, so the fade command starts
    // on its own line.
    script += "\n@@alphafade\n";
    if (!bgmFile.empty()) {
        // Written as JSON, so no file name can end the line early or add one.
        rapidjson::Document line(rapidjson::kObjectType);
        line.AddMember("file", rapidjson::Value(bgmFile.c_str(), rapidjson::SizeType(bgmFile.size()), line.GetAllocator()),
                       line.GetAllocator());
        double volume = engine::AudioEngine::shared().backgroundMusicVolume();
        // JSON has no form for infinity or NaN, so such a volume is written as full volume, 1.0.
        line.AddMember("volume", std::isfinite(volume) ? volume : 1.0, line.GetAllocator());
        script += "@@sound" + TKSutil::toJsonText(line) + "\n";
    }
    return script;
}

SaveObject* ScriptLauncher::saveData(const std::string& title)
{
    SaveObject* save = SaveObject::create();
    engine::Dictionary* flags = save->getFlagData();
    // Entered into the save's own dictionary, so flags the story sets later do not show up in this
    // save.
    for (const std::string& key : flagData_->keys()) flags->set(key, flagData_->get(key));
    save->setSceneId(sceneName_);
    // A count of lines from the start of the scene, which loadData() steps through again.
    save->setSceneIdx(lineBase_);
    save->setSaveComment(lastMessage_);
    save->setSaveTitle(title);
    save->setSaveDate(static_cast<int32_t>(std::time(nullptr)));
    save->setPreloadScript(preloadScript());
    save->setLock(false);
    save->setFlag(0);
    int tw = static_cast<int>(thumbnailSize_.width), th = static_cast<int>(thumbnailSize_.height);
    // With no usable thumbnail or screen size the picture is left out, and the rest of the save is
    // still complete.
    if (tw > 0 && th > 0 && screenWidth_ > 0 && screenHeight_ > 0) {
        engine::RefPtr<engine::RenderTexture> picture(engine::RenderTexture::create(tw, th));
        if (picture) {
            // The live launcher itself is shrunk and drawn, so its place and scale are noted here
            // and put back afterwards. A 240 by 160 thumbnail of a 960 by 640 screen uses a scale
            // of 0.25.
            engine::Vec2 was = position();
            float sx = scaleX(), sy = scaleY();
            setScale(float(tw) / float(screenWidth_), float(th) / float(screenHeight_));
            // The stage's centre (the launcher's origin) at the thumbnail's centre, whatever
            // pivot the layer scales about.
            setPosition({0, 0});
            engine::Transform t = nodeToParentTransform();
            // At position zero, t tells where the origin lands. With a width of 240 and t.tx of
            // 30, x becomes 90, and 90 + 30 puts the origin at 120, the middle.
            setPosition({tw / 2.0f - t.tx, th / 2.0f - t.ty});
            // end() may follow only a begin that worked; the place and scale are restored either
            // way.
            if (picture->beginWithClear({0, 0, 0, 1})) {
                picture->drawNode(this);
                picture->end();
            }
            setPosition(was);
            setScale(sx, sy);
            engine::RefPtr<engine::Image> image(picture->newImage());
            save->setThumbnail(image.get());
        }
    }
    return save;
}

void ScriptLauncher::loadData(SaveObject* save)
{
    if (!save || !hasStage()) return;
    // Keeps the save alive to the end of the call, even if the calls below drop the last other
    // reference to it.
    engine::RefPtr<SaveObject> keep(save);
    // Flags are merged: a key in the save replaces the current value, and keys the save lacks stay
    // as they are.
    if (engine::Dictionary* flags = save->getFlagData())
        for (const std::string& key : flags->keys()) flagData_->set(key, flags->get(key));
    systemArea_->setVisible(true);
    position_ = 0;
    requestScript(save->getSceneId());
    lineBase_ = save->getSceneIdx();
    // Each round moves past one line break. For a text of three lines a, b, c and index 2,
    // position_ goes 0, 2, 4 and stands on c. A scene shorter than the index stops at its end.
    for (int i = 0; i < save->getSceneIdx() && position_ < static_cast<long>(sceneText_.size()); ++i) {
        size_t lf = sceneText_.find('\n', static_cast<size_t>(position_));
        position_ = lf == std::string::npos ? static_cast<long>(sceneText_.size()) : static_cast<long>(lf + 1);
    }
    // A story saved at a choice does not save again when that choice shows again.
    long resume = position_;
    bool atChoice = false;
    // Parses the next command only to learn its type and releases it without running it. The
    // position and line counts are set again below, whatever the parse did to them.
    if (ITKSScript* probe = parseNext()) {
        if (dynamic_cast<TKSselect*>(probe)) saveOnSelect_ = false, atChoice = true;
        probe->release();
    }
    // Text of the story shown before the load must not stay; a choice comes back with the
    // message it was asked under (the message itself is not run again).
    for (auto& layer : textLayers_) {
        if (engine::Label* field = layer->getTextField()) field->setString("");
        if (engine::Label* name = layer->getLabelField()) name->setString("");
        layer->waitIconVisible("");
        layer->setVisible(false);
    }
    if (atChoice && defaultMessage_ && defaultMessage_->getTextField()) {
        defaultMessage_->getTextField()->setString(save->getSaveComment());
        defaultMessage_->getTextField()->setColor(defaultMessage_->getAlreadyFontColor());
        defaultMessage_->setVisible(true);
    }
    lastMessage_ = save->getSaveComment();
    position_ = resume;
    lineBase_ = save->getSceneIdx();
    lineCount_ = 0;
    // The text preloadScript() built, to be read from its first character. It and the state must
    // be in place before playNext() resumes the story.
    pendingScript_ = save->getPreloadScript();
    pendingOffset_ = 0;
    state_ = Ready;
    playNext();
}

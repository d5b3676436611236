/*
 * Plays one story scene by wiring a ScriptLauncher to a node that acts as its delegate. create
 * loads the archive and attaches the launcher, the first onEnter requests the scene and starts it,
 * and the launcher reports back through the delegate calls. Function keys save to and load from
 * one slot file, whose name comes from the archive folder.
 */
#include "shell/StoryHost.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/FunctionKeys.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/actions/Actions.h"
#include "script/SaveObject.h"
#include "script/ScriptLauncher.h"
#include "script/TextPlayer.h"

#include <cctype>
#include <filesystem>

StoryHost* StoryHost::create(const std::string& dataDir, const std::string& scene)
{
    auto* host = engine::makeAutoreleased<StoryHost>();
    ScriptLauncher* launcher = ScriptLauncher::create();
    launcher->setDelegate(host);
    launcher->setDataDir(dataDir);
    if (!launcher->loadSystemDat("system.dat")) {
        // launcher_ is not set yet, so the destructor would not stop this launcher; it has to be
        // done here.
        launcher->stopLauncher();
        return nullptr;
    }
    engine::Size size = engine::Director::shared().designResolution();
    launcher->setPosition({size.width / 2, size.height / 2});
    host->addChild(launcher);
    // A plain pointer: the child list holds the launcher, so it lives as long as it stays attached
    // to the host.
    host->launcher_ = launcher;
    host->scene_ = scene;
    host->dataDir_ = dataDir;
    launcher->setThumbnailSize({240, 160});
    return host;
}

StoryHost::~StoryHost()
{
    if (launcher_) {
        // The delegate is cleared first, so stopping cannot call back into a host that is being
        // destroyed.
        launcher_->setDelegate(nullptr);
        launcher_->stopLauncher();
    }
}

std::string StoryHost::slotPath() const
{
    std::string name = std::filesystem::path(dataDir_).filename().string();
    // A path ending in a slash has an empty file name, so "/data/tale/" takes "tale" from its
    // parent path.
    if (name.empty()) name = std::filesystem::path(dataDir_).parent_path().filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    // Without a writable directory the path is empty, which quickSave and quickLoad treat as a
    // failure. Otherwise a folder "my tale.v2" gives "story-my_tale_v2.sav".
    const std::string& dir = engine::FileUtils::shared().writablePath();
    if (dir.empty()) return {};
    return (std::filesystem::path(dir) / ("story-" + name + ".sav")).string();
}

bool StoryHost::quickSave()
{
    std::string path = slotPath();
    engine::RefPtr<SaveObject> save(launcher_->saveData(scene_));
    bool ok = !path.empty() && save->saveToJson(path);
    notice(ok ? kSavedText : kNoSaveText);
    return ok;
}

bool StoryHost::quickLoad()
{
    std::string path = slotPath();
    engine::RefPtr<SaveObject> save(path.empty() ? nullptr : SaveObject::loadToSaveFile(path));
    if (!save) {
        notice(kNoSaveText);
        return false;
    }
    // A load may come after the scene has ended, so the end label goes and the flag is reset;
    // otherwise a second ending would show nothing.
    completed_ = false;
    removeChildByTag(kEndTag);
    launcher_->loadData(save.get());
    notice(kLoadedText);
    return true;
}

void StoryHost::notice(const std::string& text)
{
    // Removes the previous notice, so quick repeated saves do not stack labels. Each one removes
    // itself after 1.5 seconds.
    removeChildByTag(kNoticeTag);
    engine::Size size = engine::Director::shared().designResolution();
    if (engine::Label* label = engine::Label::create(text, TextPlayer::kFont, 24)) {
        label->setPosition({size.width - 120, size.height - 30});
        addChild(label, 20, kNoticeTag);
        label->runAction(engine::Sequence::create({engine::DelayTime::create(1.5f), engine::RemoveSelf::create()}));
    }
}

void StoryHost::onExit()
{
    // The observer captures this, so it must not stay registered once the node has left the scene.
    engine::NotificationCenter::shared().removeObserver(this, engine::kFunctionKeyNotification);
    engine::Node::onExit();
}

void StoryHost::onEnter()
{
    engine::Node::onEnter();
    engine::NotificationCenter::shared().addObserver(
        this,
        [this](engine::Ref* key) {
            std::string name = engine::readFunctionKey(key);
            if (name == "f5") quickSave();
            else if (name == "f9") quickLoad();
        },
        engine::kFunctionKeyNotification);
    // Entering again renews the key observer but must not start the scene from the beginning.
    if (started_) return;
    started_ = true;
    launcher_->requestScript(scene_);
    launcher_->playNext();
}

void StoryHost::scriptComplete()
{
    // Repeated completion reports add just one end label.
    if (completed_) return;
    completed_ = true;
    engine::Size size = engine::Director::shared().designResolution();
    if (engine::Label* end = engine::Label::create(kEndText, TextPlayer::kFont, 48)) {
        end->setPosition({size.width / 2, size.height / 2});
        addChild(end, 10, kEndTag);
    }
}

#include "shell/StoryHost.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "script/ScriptLauncher.h"
#include "script/TextPlayer.h"

StoryHost* StoryHost::create(const std::string& dataDir, const std::string& scene)
{
    auto* host = engine::makeAutoreleased<StoryHost>();
    ScriptLauncher* launcher = ScriptLauncher::create();
    launcher->setDelegate(host);
    launcher->setDataDir(dataDir);
    if (!launcher->loadSystemDat("system.dat")) {
        launcher->stopLauncher();
        return nullptr;
    }
    engine::Size size = engine::Director::shared().designResolution();
    launcher->setPosition({size.width / 2, size.height / 2});
    host->addChild(launcher);
    host->launcher_ = launcher;
    host->scene_ = scene;
    return host;
}

StoryHost::~StoryHost()
{
    if (launcher_) {
        launcher_->setDelegate(nullptr);
        launcher_->stopLauncher();
    }
}

void StoryHost::onEnter()
{
    engine::Node::onEnter();
    if (started_) return;
    started_ = true;
    launcher_->requestScript(scene_);
    launcher_->playNext();
}

void StoryHost::scriptComplete()
{
    if (completed_) return;
    completed_ = true;
    engine::Size size = engine::Director::shared().designResolution();
    if (engine::Label* end = engine::Label::create(kEndText, TextPlayer::kFont, 48)) {
        end->setPosition({size.width / 2, size.height / 2});
        addChild(end, 10);
    }
}

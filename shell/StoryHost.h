#pragma once

#include "engine/Node.h"
#include "script/IScriptLauncherDelegate.h"

#include <string>

class ScriptLauncher;

// The plain story host: one scene of an archive folder played by a launcher at the window
// centre, and "END" once the scene text is exhausted.
class StoryHost : public engine::Node, public IScriptLauncherDelegate {
public:
    static constexpr const char* kEndText = "END";
    static constexpr int kEndTag = 1;
    static constexpr int kNoticeTag = 2;

    // None when the folder holds no usable system.dat.
    static StoryHost* create(const std::string& dataDir, const std::string& scene);
    ~StoryHost() override;

    ScriptLauncher* launcher() const { return launcher_; }
    int autoSaves() const { return autoSaves_; }
    int selects() const { return selects_; }
    int steps() const { return steps_; }
    bool completed() const { return completed_; }

    // Quick save and load (F5, F9): one slot per story folder in the writable directory.
    // False when nothing could be written or read.
    bool quickSave();
    bool quickLoad();
    std::string slotPath() const;
    static constexpr const char* kSavedText = "保存しました";
    static constexpr const char* kLoadedText = "読み込みました";
    static constexpr const char* kNoSaveText = "保存がありません";

    void onEnter() override;
    void onExit() override;
    void scriptStep(ITKSScript* script) override { ++steps_; }
    void autoSave() override { ++autoSaves_; }
    void showSelect() override { ++selects_; }
    void scriptComplete() override;

private:
    ScriptLauncher* launcher_ = nullptr;
    void notice(const std::string& text);

    std::string scene_;
    std::string dataDir_;
    bool started_ = false;
    bool completed_ = false;
    int autoSaves_ = 0;
    int selects_ = 0;
    int steps_ = 0;
};

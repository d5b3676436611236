#pragma once

#include "script/ITKSScript.h"
#include "script/ScriptLauncher.h"

#include <string>

class TextPlayer;

// Types a message into a text layer, with speaker name and face, and marks it as read.
class TKSmessage : public ITKSScript {
public:
    static constexpr const char* kWaitIcon = "default";

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    void update(float dt) override;

    void setText(std::string text) { text_ = std::move(text); }
    const std::string& getText() const { return text_; }
    void setKey(std::string key) { key_ = std::move(key); }
    const std::string& getKey() const { return key_; }

private:
    void finishTyping();

    std::string text_;
    std::string key_;
    std::string target_;
    std::string label_;
    std::string faceFile_;
    std::string voiceFile_;
    bool positionFix_ = false;
    bool append_ = false;

    TextPlayer* layer_ = nullptr;
    std::string shownText_;
    std::string prefix_;
    int length_ = 0;
    int shown_ = 0;
    float elapsed_ = 0;
    engine::RefPtr<ScriptLauncher> launcher_;  // kept alive while the command is scheduled
};

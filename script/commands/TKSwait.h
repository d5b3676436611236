#pragma once

#include "script/ITKSScript.h"
#include "script/ScriptLauncher.h"

// Waits for a tap, or for a time that a tap may end (unless forced).
class TKSwait : public ITKSScript {
public:
    static constexpr int kNotGiven = 32767;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    void update(float dt) override;

private:
    int time_ = kNotGiven;
    bool force_ = false;
    float elapsed_ = 0;
    float duration_ = 0;
    engine::RefPtr<ScriptLauncher> launcher_;  // kept alive while the command is scheduled
};

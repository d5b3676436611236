#pragma once

#include "script/ITKSScript.h"
#include "script/ScriptLauncher.h"

// Fades the snapshot of the old pictures out over the new ones.
class TKSalphafade : public ITKSScript {
public:
    static constexpr int kNotGiven = 32767;
    static constexpr float kDefaultSeconds = 0.9f;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    void update(float dt) override;

private:
    void finish();

    float duration_ = kDefaultSeconds;
    bool systemAreaVisible_ = false;
    float elapsed_ = 0;
    engine::RefPtr<ScriptLauncher> launcher_;
};

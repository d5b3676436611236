#pragma once

#include "engine/Dictionary.h"
#include "script/ITKSScript.h"

// Sets, adds to or subtracts from script variables.
class TKSparams : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    engine::RefPtr<engine::Dictionary> values_;
    bool global_ = false;
};

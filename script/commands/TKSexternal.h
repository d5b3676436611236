#pragma once

#include "engine/Dictionary.h"
#include "script/ITKSScript.h"

#include <string>

// Hands control to the host through a "TKS_" notification; the host resumes the script.
class TKSexternal : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string name_;
    engine::RefPtr<engine::Dictionary> parameter_;
};

#pragma once

#include "script/ITKSScript.h"

#include <string>

// Jumps to another scene (calls that were not spliced in when the scene was expanded).
class TKScall : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string id_;
    bool clearAfter_ = true;
};

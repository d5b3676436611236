#pragma once

#include "script/ITKSScript.h"

#include <string>

// Shakes or swings a layer ("star", "shake2small", "shake2big", "shake") and puts it back.
class TKSscreeneffect : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string target_;
    std::string type_;
    int x_ = 0;
    int y_ = 0;
    double scale_ = 1.05;
    double time_ = 500;
};

#pragma once

#include "script/ITKSScript.h"

#include <string>

// Shows the new pictures zooming from one scale to another.
class TKSzoom : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    double time_ = 300;
    std::string ease_;
    std::string easeType_;
    double zoomFrom_ = 3.0;
    double zoomTo_ = 1.0;
};

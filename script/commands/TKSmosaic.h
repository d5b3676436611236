#pragma once

#include "script/ITKSScript.h"

// Shows the new pictures in coarse blocks that resolve to the picture.
class TKSmosaic : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    double time_ = 1000;
    double size_ = 20;
};

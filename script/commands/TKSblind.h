#pragma once

#include "script/ITKSScript.h"

// Closes bars over the snapshot of the old pictures.
class TKSblind : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    double time_ = 800;
    double barSize_ = 20;
};

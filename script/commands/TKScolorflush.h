#pragma once

#include "script/ITKSScript.h"

// Flashes the stage in one colour: in, hold, out.
class TKScolorflush : public ITKSScript {
public:
    static constexpr double kWhite = 32767.0;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    int preTime_ = 350;
    int time_ = 150;
    int postTime_ = 350;
    double color_ = kWhite;
};

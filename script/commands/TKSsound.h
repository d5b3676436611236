#pragma once

#include "script/ITKSScript.h"

#include <string>

// Plays background music in a loop; the file that already plays only changes its volume.
class TKSsound : public ITKSScript {
public:
    static constexpr double kNotGiven = 32767.0;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string file_;
    double volume_ = kNotGiven;
};

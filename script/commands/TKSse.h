#pragma once

#include "script/ITKSScript.h"

#include <string>

// Plays a sound effect once, a number of times, or in a loop ("ambient"), under an id.
class TKSse : public ITKSScript {
public:
    static constexpr double kNotGiven = 32767.0;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string file_;
    double volume_ = kNotGiven;
    int playCount_ = 1;
    std::string id_;
    bool ambient_ = false;
};

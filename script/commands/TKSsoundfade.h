#pragma once

#include "script/ITKSScript.h"
#include "script/ScriptLauncher.h"

#include <string>

// Changes the volume of the music or of a sound effect by id over a time; the script goes on.
class TKSsoundfade : public ITKSScript {
public:
    static constexpr int kNotGiven = 32767;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    void update(float dt) override;

private:
    void apply(float volume);

    std::string target_;
    double volume_ = 0;
    int time_ = kNotGiven;
    float from_ = 0;
    float to_ = 0;
    float elapsed_ = 0;
    float duration_ = 0;
    long long effect_ = -1;
};

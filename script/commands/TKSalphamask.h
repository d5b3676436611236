#pragma once

#include "script/ITKSScript.h"

#include <string>

// Dissolves the snapshot of the old pictures through a grey mask picture.
class TKSalphamask : public ITKSScript {
public:
    static constexpr int kNotGiven = 32767;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string pattern_;
    float duration_ = 1.0f;
    bool reverse_ = false;
    bool systemAreaVisible_ = false;
};

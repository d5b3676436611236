#pragma once

#include "engine/Ref.h"

#include <rapidjson/document.h>

class ScriptLauncher;

// One command of a story script. The launcher makes it from a command line, hands it its
// parameters once, plays it once and drops its reference; a command that keeps running holds
// itself through its scheduler entry or completion callback.
class ITKSScript : public engine::Ref {
public:
    virtual void play(ScriptLauncher* launcher) = 0;
    // The parsed parameter object of the line ("{}" when the line has none or it is not an object).
    virtual void setParam(const rapidjson::Value& params) = 0;
    // Commands with a per-frame update override it.
    virtual void update(float dt) {}
};

#pragma once

#include "script/ITKSScript.h"

#include <string>

// Starts a particle system of the story's folder under an id, or stops the one under it.
class TKSparticle : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string id_;
    std::string file_;
};

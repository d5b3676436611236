#pragma once

#include "script/ITKSScript.h"

#include <string>

// Plays a movie of the story; the script waits for its end, in skip mode too.
class TKSmovie : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

private:
    std::string file_;
};

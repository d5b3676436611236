#pragma once

#include "script/ITKSScript.h"

#include <string>

// Stops the sound effect under an id, or every one the story started.
class TKSsestop : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    // Stops every effect in the launcher's list and empties it.
    static void stopAll(ScriptLauncher* launcher);

private:
    std::string id_;
};

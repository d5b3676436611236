#pragma once

#include "script/ITKSScript.h"

#include <string>

// Ends running effects (the one under "id", or all) at their end state.
class TKSeffectcommand : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    // Brings the effect stored under the key to its end and forgets it.
    static void finishEffect(ScriptLauncher* launcher, const std::string& id);

private:
    std::string id_;
};

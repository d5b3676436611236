#pragma once

#include "script/ITKSScript.h"

// Shows the choices collected since the select command.
class TKSendselect : public ITKSScript {
public:
    void setParam(const rapidjson::Value&) override {}
    void play(ScriptLauncher* launcher) override;
};

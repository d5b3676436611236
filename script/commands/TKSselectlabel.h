#pragma once

#include "script/ITKSScript.h"

#include <string>

// One choice of a choice block: its button text and the scene it jumps to.
class TKSselectlabel : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

    const std::string& getLabel() const { return label_; }
    const std::string& getCall() const { return call_; }
    const std::string& getId() const { return id_; }

private:
    std::string label_;
    std::string call_;
    std::string id_;
};

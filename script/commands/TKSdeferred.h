#pragma once

#include "script/ITKSScript.h"

#include <string>

// Picture, effect, sound and movie commands whose work is not built yet: each finishes at
// once, so scripts that use them still play through.
class TKSdeferred : public ITKSScript {
public:
    explicit TKSdeferred(std::string name) : name_(std::move(name)) {}

    void setParam(const rapidjson::Value&) override {}
    void play(ScriptLauncher* launcher) override;
    const std::string& getName() const { return name_; }

private:
    std::string name_;
};

// The picture command keeps its line: the layer it draws gives it back for save records.
class TKSimage : public TKSdeferred {
public:
    TKSimage() : TKSdeferred("image") {}
    const std::string& getScript() const { return script_; }
    void setScript(std::string line) { script_ = std::move(line); }

private:
    std::string script_;
};

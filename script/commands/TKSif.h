#pragma once

#include "engine/Array.h"
#include "script/ITKSScript.h"

#include <string>

// Runs its true or its else part, by tests on script variables.
class TKSif : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;

    const std::string& getTrueScript() const { return trueScript_; }
    void setTrueScript(std::string text) { trueScript_ = std::move(text); }
    const std::string& getElseScript() const { return elseScript_; }
    void setElseScript(std::string text) { elseScript_ = std::move(text); }

    // The test alone (no branch is run).
    bool evaluate(ScriptLauncher* launcher) const;

private:
    engine::RefPtr<engine::Array> queries_;
    std::string type_ = "and";
    std::string trueScript_;
    std::string elseScript_;
};

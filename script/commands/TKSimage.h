#pragma once

#include "engine/Dictionary.h"
#include "script/ITKSScript.h"

#include <string>

// Records in an image layer which picture to show, where and how; the next transition draws it.
class TKSimage : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    // The whole command line, LF included: the layer keeps it for save records.
    const std::string& getScript() const { return script_; }
    void setScript(std::string line) { script_ = std::move(line); }

private:
    std::string file_;
    std::string target_;
    int x_ = 32767;
    int y_ = 32767;
    double alpha_ = 32767.0;
    double spineScale_ = 32767.0;
    bool flipX_ = false;
    engine::RefPtr<engine::Dictionary> spineClothes_;
    std::string script_;
};

#pragma once

#include "engine/Array.h"
#include "engine/actions/Action.h"
#include "script/ITKSScript.h"
#include "script/ScriptLauncher.h"

#include <string>

namespace engine {
class Action;
class Dictionary;
}

// Runs move, vibration and colour-matrix patterns on a layer, once or in a loop. An effect
// that does not wait (and every loop) is kept under its id until it ends or is stopped.
class TKSeffect : public ITKSScript {
public:
    static constexpr unsigned kLoopTimes = 32767;

    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    void effectComplete();
    const std::string& getId() const { return id_; }

private:
    bool applyColorMatrix(engine::Node* node, const engine::Dictionary* pattern, float duration);

    engine::RefPtr<engine::Array> patterns_;
    std::string id_;
    std::string target_;
    bool wait_ = true;
    bool loop_ = false;
    engine::RefPtr<ScriptLauncher> launcher_;
    engine::RefPtr<engine::Action> action_;
    bool skipping_ = false;
    bool done_ = false;
};

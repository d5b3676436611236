#pragma once

#include "engine/Array.h"
#include "engine/spine/SkeletonNode.h"
#include "script/ITKSScript.h"
#include "script/ScriptLauncher.h"

#include <memory>
#include <vector>

class SpineCommand;

namespace engine::spine {
class TrackEntry;
}
namespace engine {
class SkeletonNode;
}

// Queues skeleton animations on the skeletons a layer shows. With "wait" the script goes on
// when the entries that end by themselves have ended (at once when there are none).
class TKSlayercommand : public ITKSScript {
public:
    void setParam(const rapidjson::Value& params) override;
    void play(ScriptLauncher* launcher) override;
    void update(float dt) override;

private:
    void finish();

    std::string target_;
    engine::RefPtr<engine::Array> spineCommand_;
    bool wait_ = true;
    engine::RefPtr<ScriptLauncher> launcher_;
    std::vector<engine::RefPtr<engine::SkeletonNode>> skeletons_;
    std::vector<std::shared_ptr<engine::spine::TrackEntry>> waited_;
};

// The "−2" form of a layer command: plays one animation again and again with a pause of the
// delay plus a random part, until the skeleton goes or another animation takes its track.
class SpineRandomRepeat : public engine::Ref {
public:
    SpineRandomRepeat(engine::SkeletonNode* skeleton, SpineCommand* command);
    void start();
    void update(float dt);

private:
    void stop();

    engine::RefPtr<engine::SkeletonNode> skeleton_;
    engine::RefPtr<SpineCommand> command_;
    std::shared_ptr<engine::spine::TrackEntry> entry_;
    float timeLeft_ = 0;
};

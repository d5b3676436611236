#pragma once

#include "battle/Mission.h"
#include "engine/Node.h"

#include <functional>
#include <string>
#include <vector>

// The windows after a cleared or lost stage: every server message in its own dialog, then
// the area's missions; then the action runs and the node goes.
class BattleResult : public engine::Node {
public:
    static constexpr float kPause = 0.1f;

    static BattleResult* show(std::vector<std::string> messages, std::vector<engine::RefPtr<Mission>> missions,
                              engine::Ref* target, std::function<void()> action);
    std::string kindName() const override { return "BattleResult"; }

private:
    void step();
    void finish();

    std::vector<std::string> messages_;
    size_t next_ = 0;
    std::vector<engine::RefPtr<Mission>> missions_;
    engine::RefPtr<engine::Ref> target_;
    std::function<void()> action_;
    bool missionsShown_ = false;
    bool finished_ = false;
};

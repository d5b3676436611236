#pragma once

#include "battle/Mission.h"
#include "engine/Array.h"
#include "engine/Node.h"

#include <functional>
#include <string>
#include <vector>

// The windows after a cleared or lost stage: every server message in its own dialog, then
// the boss result of a boss battle or else the area's missions; then the action runs and the
// node goes.
class BattleResult : public engine::Node {
public:
    static constexpr float kPause = 0.1f;
    static constexpr int kMissionZOrder = 1000;

    // The caller adds the node; the action runs at the end (the node is a child of its caller,
    // so it holds no reference back).
    static BattleResult* show(std::vector<std::string> messages, std::vector<engine::RefPtr<Mission>> missions,
                              std::function<void()> action);
    // Before the messages end: the boss result window (kind "raid" or "ranking") takes the
    // missions' place.
    void setBossResult(engine::Array* score, const std::string& kind);
    std::string kindName() const override { return "BattleResult"; }

private:
    void step();
    void finish();

    std::vector<std::string> messages_;
    size_t next_ = 0;
    std::vector<engine::RefPtr<Mission>> missions_;
    std::function<void()> action_;
    engine::RefPtr<engine::Array> bossResult_;
    std::string bossResultKind_;
    bool bossResultShown_ = false;
    bool missionsShown_ = false;
    bool finished_ = false;
};

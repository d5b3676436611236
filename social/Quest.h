#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// One quest: a goal with its progress and the reward for reaching it.
class Quest : public engine::Ref {
public:
    // Missing or mistyped elements read as 0 or "".
    static Quest* load(const engine::Array* entry);

    std::string key;
    std::string description;
    // The icon "present_icon_<kind>.png".
    std::string rewardKind;
    int rewardAmount = 0;
    int goal = 0;
    int progress = 0;

    // How full the bar is, 0–100; a goal of 0 or less has no share to show and gives an empty bar.
    float percent() const;
};

#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// One reward of an event: what it takes and what it gives.
class RewardDat : public engine::Ref {
public:
    // Missing or mistyped elements take 0 or "".
    static RewardDat* create(const engine::Array* entry);

    // Point rewards: the points needed; ranking rewards: the lowest rank that earns it.
    int threshold = 0;
    std::string description;
    std::string secondText;
    int number = 0;
    // Present only in entries of more than four elements.
    int extraNumber = 0;
};

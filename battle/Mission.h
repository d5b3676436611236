#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
class Dictionary;
}

// One extra goal of a quest block: its kind, its number, and whether it was met.
class Mission : public engine::Ref {
public:
    enum State { kNotCleared = 0, kClearedNow = 1, kClearedBefore = 2 };

    // The entry is [type, value, second number]; missing or mistyped elements give "" or 0.
    // Cleared before when the player's clear flags hold the clear key.
    static Mission* create(const std::string& blockKey, const engine::Array* entry);
    static Mission* create(const std::string& blockKey, const engine::Array* entry, const engine::Dictionary& clearFlg);
    Mission* clone() const;

    // The goal as the player reads it; empty for a kind the game does not know.
    std::string missionText() const;

    std::string blockKey;
    std::string type;
    int value = 0;
    // Stored for the battle.
    int secondValue = 0;
    // blockKey + "_" + type + "_mission".
    std::string clearKey;
    int state = kNotCleared;
};

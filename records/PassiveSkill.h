#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// An always-on bonus (applied when a battle starts, or only on the server) or a bonus that
// fires under a condition when its bearer attacks.
class PassiveSkill : public engine::Ref {
public:
    // None when element 0 names no known kind or trigger. Missing or mistyped elements
    // after it read as 0 or "".
    static PassiveSkill* create(const engine::Array* data);

    // The skill's text for the detail windows.
    std::string toString() const;
    // "全属性" for all four bits; otherwise the names of the set bits, then "属性".
    static std::string attributeText(int bits);
    // The names of the set bits ("「知」", ...) in the order the game lists them: 知, 技, 戦, 運.
    static std::string attributeNames(int bits);

    bool isConditional() const { return !trigger.empty(); }

    std::string trigger; // empty for an unconditional skill
    int threshold = 0;
    std::string kind;
    int value = 0;  // member bonuses: the attribute bits of the members it reaches
    int value2 = 0; // member bonuses: the percentage
    int value3 = 0;
};

// "%アップ" or "%ダウン" after the magnitude, the wording most skill texts share.
std::string signedPercentText(int value, const char* up = "%アップ", const char* down = "%ダウン");

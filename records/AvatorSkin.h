#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// A skin the player owns: another look of the skeleton of every character of one kind.
class AvatorSkin : public engine::Ref {
public:
    // Missing or mistyped elements read as 0 or ""; a skin without a kind fits nobody.
    static AvatorSkin* load(const engine::Array* data);
    // The look the character has without a skin: "標準", skin "normal".
    static AvatorSkin* createDefault(int kind);

    bool fits(int baseId) const { return hasKind && kind == baseId; }

    int kind = 0; // the baseId of the characters it fits
    bool hasKind = false;
    int userSkinId = 0;
    std::string displayName;
    std::string skinName;
    std::string lastText; // stored, not read
};

#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// An accessory the player owns: a second skeleton drawn over the character that wears it.
class Accessory : public engine::Ref {
public:
    // Missing or mistyped elements read as 0 or "".
    static Accessory* load(const engine::Array* data);
    // The empty choice: both numbers −1, "なし".
    static Accessory* createDefault();

    // −1 = no accessory: a character wearing it draws nothing over itself.
    bool isNone() const { return userAccessoryId == -1; }
    // Exact text comparison; an accessory without a group (or with a mistyped one) fits nobody.
    bool fits(const std::string& accessoryGroup) const { return !group.empty() && group == accessoryGroup; }

    int firstNumber = 0; // stored, not read
    int userAccessoryId = 0;
    std::string displayName;
    std::string imageName; // skeleton files imageName.json / imageName.atlas
    std::string group;     // the characters' accessoryGroup it fits
    std::string lastText;  // stored, not read
};

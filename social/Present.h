#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// One gift of the present box, as the server lists it.
class Present : public engine::Ref {
public:
    // Missing or mistyped elements read as 0, "" or false.
    static Present* load(const engine::Array* entry);

    int presentId = 0;
    // What the gift is, and the icon "present_icon_<kind>.png"; "item" is an item.
    std::string kind;
    int amount = 0;
    std::string message;
    std::string secondText;
    bool flag = false;
    // For "item": the item number.
    int itemId = 0;
};

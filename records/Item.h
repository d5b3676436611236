#pragma once

#include "engine/Ref.h"

#include <string>

namespace engine {
class Array;
}

// One owned item (or home background) as the server lists it.
class Item : public engine::Ref {
public:
    // Reads the entry by position; missing or mistyped elements take 0 or "".
    static Item* load(const engine::Array* entry);

    int id = 0;
    int secondNumber = 0;
    // Items: the icon "present_icon_<key>.png"; backgrounds: the picture key.
    std::string imageKey;
    // The code that lookups match, shown as the item's or background's name.
    std::string keyText;
    std::string thirdText;
    std::string description;
    int count = 0;
    // Backgrounds: the particle file.
    std::string particle;
};

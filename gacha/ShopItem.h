#pragma once

#include "engine/Array.h"
#include "engine/Ref.h"

#include <string>

// One row of the shop, from one entry of "shopItems": [item number, name, picture, price, unlimited].
class ShopItem : public engine::Ref {
public:
    // None when the entry is short or mistyped; such a row is left out.
    static ShopItem* create(const engine::Array* entry);

    int itemId = 0;
    std::string name;
    std::string picture;
    int price = 0;
    // False: the row shows the "limited" badge.
    bool unlimited = true;
};

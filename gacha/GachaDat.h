#pragma once

#include "engine/Array.h"
#include "engine/Ref.h"

#include <string>

// One lottery on offer, from one entry of the "gacha" list:
// [name, price, category, pay item, line-up, rates text].
class GachaDat : public engine::Ref {
public:
    // None when the entry is short or an element has the wrong type: such an entry is left out
    // of the list instead of being read past its end.
    static GachaDat* create(const engine::Array* entry);

    std::string gachaName;
    int price = 0;
    std::string category;
    // 1000 + the banner's position in the shown list; set by the list build.
    int bannerTag = 0;
    // 0: paid with keys; otherwise the code of the item that pays.
    int payItemId = 0;
    std::string rateText;
    engine::RefPtr<engine::Array> lineUp;
};

/*
 * Turns one positional array into a shop row, checking all five slots before anything is created.
 */
#include "gacha/ShopItem.h"

#include "engine/Value.h"
#include "records/ArrayRead.h"

using namespace engine;

ShopItem* ShopItem::create(const Array* entry)
{
    double number = 0;
    // Entries past the fifth are ignored; number only receives the result of the type check, and
    // the values are read again below.
    if (!entry || entry->count() < 5 || !readNumber(entry->at(0), number) || !entry->at<String>(1) ||
        !entry->at<String>(2) || !readNumber(entry->at(3), number) || !entry->at<Boolean>(4)) {
        return nullptr;
    }
    auto* item = makeAutoreleased<ShopItem>();
    item->itemId = records::intAt(entry, 0);
    item->name = records::textAt(entry, 1);
    item->picture = records::textAt(entry, 2);
    item->price = records::intAt(entry, 3);
    item->unlimited = records::boolAt(entry, 4);
    return item;
}

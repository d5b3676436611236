/*
 * Fills an item from a server array by fixed position, so the indices here are the entry's format
 * and must keep matching the sender's order.
 */
#include "records/Item.h"

#include "records/ArrayRead.h"

Item* Item::load(const engine::Array* entry)
{
    using namespace records;
    auto* item = engine::makeAutoreleased<Item>();
    item->id = intAt(entry, 0);
    item->secondNumber = intAt(entry, 1);
    item->imageKey = textAt(entry, 2);
    item->keyText = textAt(entry, 3);
    item->thirdText = textAt(entry, 4);
    item->description = textAt(entry, 5);
    item->count = intAt(entry, 6);
    item->particle = textAt(entry, 7);
    return item;
}

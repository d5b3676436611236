/*
 * Fills an accessory from the first six elements of an array, or builds the empty choice; a null
 * array gives zeros and empty texts, not null.
 */
#include "records/Accessory.h"

#include "records/ArrayRead.h"

Accessory* Accessory::load(const engine::Array* data)
{
    using namespace records;
    auto* accessory = engine::makeAutoreleased<Accessory>();
    accessory->firstNumber = intAt(data, 0);
    accessory->userAccessoryId = intAt(data, 1);
    accessory->displayName = textAt(data, 2);
    accessory->imageName = textAt(data, 3);
    accessory->group = textAt(data, 4);
    accessory->lastText = textAt(data, 5);
    return accessory;
}

Accessory* Accessory::createDefault()
{
    auto* accessory = engine::makeAutoreleased<Accessory>();
    accessory->firstNumber = -1;
    // isNone() tests this number; 0, the value of a missing element, counts as an accessory.
    accessory->userAccessoryId = -1;
    accessory->displayName = "なし";
    return accessory;
}

/*
 * Turns one array of the server's list into a Present by fixed positions 0 to 6, so the order of
 * the elements matters.
 */
#include "social/Present.h"

#include "engine/Array.h"
#include "records/ArrayRead.h"

using namespace engine;

Present* Present::load(const Array* entry)
{
    auto* present = makeAutoreleased<Present>();
    present->presentId = records::intAt(entry, 0);
    present->kind = records::textAt(entry, 1);
    present->amount = records::intAt(entry, 2);
    present->message = records::textAt(entry, 3);
    present->secondText = records::textAt(entry, 4);
    // Both a non-zero number and a true count as set.
    present->flag = records::numberAt(entry, 5) != 0 || records::boolAt(entry, 5);
    present->itemId = records::intAt(entry, 6);
    return present;
}

/*
 * Turns one entry of the lottery list into a record after checking the types of its six elements.
 */
#include "gacha/GachaDat.h"

#include "engine/Value.h"
#include "records/ArrayRead.h"

using namespace engine;

GachaDat* GachaDat::create(const Array* entry)
{
    double number = 0;
    // Elements past index 5 are ignored. The value readNumber puts in number is dropped; price and
    // payItemId are read again by intAt below.
    if (!entry || entry->count() < 6 || !entry->at<String>(0) || !readNumber(entry->at(1), number) ||
        !entry->at<String>(2) || !readNumber(entry->at(3), number) || !entry->at<Array>(4) || !entry->at<String>(5)) {
        return nullptr;
    }
    auto* dat = makeAutoreleased<GachaDat>();
    dat->gachaName = records::textAt(entry, 0);
    dat->price = records::intAt(entry, 1);
    dat->category = records::textAt(entry, 2);
    dat->payItemId = records::intAt(entry, 3);
    // A copy: the reply's array may go while the record lives on.
    Array* lineUp = Array::create();
    for (const auto& cell : *entry->at<Array>(4)) lineUp->add(cell.get());
    dat->lineUp = lineUp;
    dat->rateText = records::textAt(entry, 5);
    return dat;
}

/*
 * Builds skin records from a positional array or, for the look without a skin, from fixed values.
 */
#include "records/AvatorSkin.h"

#include "records/ArrayRead.h"

AvatorSkin* AvatorSkin::load(const engine::Array* data)
{
    using namespace records;
    auto* skin = engine::makeAutoreleased<AvatorSkin>();
    double kind = 0;
    // hasKind tells a real kind 0 from a missing one, which intAt also reads as 0; without it
    // fits(0) would accept a broken entry.
    skin->hasKind = data && engine::readNumber(data->at(0), kind);
    skin->kind = intAt(data, 0);
    skin->userSkinId = intAt(data, 1);
    skin->displayName = textAt(data, 2);
    skin->skinName = textAt(data, 3);
    skin->lastText = textAt(data, 4);
    return skin;
}

AvatorSkin* AvatorSkin::createDefault(int kind)
{
    auto* skin = engine::makeAutoreleased<AvatorSkin>();
    skin->kind = kind;
    skin->hasKind = true;
    skin->userSkinId = -1;
    skin->displayName = "標準";
    skin->skinName = "normal";
    return skin;
}

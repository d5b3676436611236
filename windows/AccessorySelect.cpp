/*
 * Supplies the accessory side of the dressing picker: which choices exist, how one is put on a
 * figure and what the save request carries. The inherited grid calls loadChoices first, then dress
 * for each cell; fillRequest runs only when a choice other than the worn one is confirmed.
 */
#include "windows/AccessorySelect.h"

#include "engine/Dictionary.h"
#include "records/Avator.h"
#include "state/GlobalConfig.h"

using namespace engine;

AccessorySelect* AccessorySelect::create(int characterId, Ref* target, Answer answer)
{
    auto* select = new AccessorySelect();
    select->autorelease();
    select->build(characterId, target, std::move(answer), "weapon_accessory_title.png");
    return select;
}

std::vector<RefPtr<Accessory>> AccessorySelect::fitting(const std::string& group)
{
    return fittingOf(GlobalConfig::sharedObject()->accessories.get(), group);
}

void AccessorySelect::loadChoices(Avator& character, int& worn)
{
    const Accessory* wearing = character.getAccessory();
    // Wearing nothing becomes −1 here, so the comparison below needs no null case.
    const int wornId = wearing ? wearing->userAccessoryId : -1;
    setChoices(Accessory::createDefault(), fitting(character.accessoryGroup),
               [&](const Accessory& accessory) { return accessory.userAccessoryId == wornId; }, worn);
}

void AccessorySelect::dress(Avator& copy, int index) const
{
    // choice() returns a const record, while setAccessory takes a mutable one.
    copy.setAccessory(const_cast<Accessory*>(choice(index)));
}

void AccessorySelect::fillRequest(Dictionary& request, int index) const
{
    request.setString("mode", "accessoryChange");
    request.setInt("userAccessoryId", choice(index)->userAccessoryId);
    request.setInt("avatorId", characterId());
}

#include "windows/AccessorySelect.h"

#include "engine/Array.h"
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
    std::vector<RefPtr<Accessory>> found;
    const Array* accessories = GlobalConfig::sharedObject()->accessories.get();
    for (size_t i = 0; accessories && i < accessories->count(); ++i) {
        Accessory* accessory = Accessory::load(accessories->at<Array>(i));
        if (accessory->fits(group)) found.emplace_back(accessory);
    }
    return found;
}

void AccessorySelect::loadChoices(Avator& character, int& worn)
{
    choices_.clear();
    choices_.emplace_back(Accessory::createDefault());
    for (auto& accessory : fitting(character.accessoryGroup)) choices_.push_back(accessory);
    const Accessory* wearing = character.getAccessory();
    const int wornId = wearing ? wearing->userAccessoryId : -1;
    worn = -1;
    for (size_t i = 0; i < choices_.size() && worn < 0; ++i)
        if (choices_[i]->userAccessoryId == wornId) worn = static_cast<int>(i);
}

void AccessorySelect::dress(Avator& copy, int index) const
{
    copy.setAccessory(const_cast<Accessory*>(choice(index)));
}

void AccessorySelect::fillRequest(Dictionary& request, int index) const
{
    request.setString("mode", "accessoryChange");
    request.setInt("userAccessoryId", choice(index)->userAccessoryId);
    request.setInt("avatorId", characterId());
}

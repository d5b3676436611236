/*
 * Supplies the skin-specific steps of the dress picker: which skins to offer, how a copy of the
 * character wears one, and what the request carries.
 */
#include "windows/SkinSelect.h"

#include "engine/Dictionary.h"
#include "records/Avator.h"
#include "state/GlobalConfig.h"

using namespace engine;

SkinSelect* SkinSelect::create(int characterId, Ref* target, Answer answer)
{
    auto* select = new SkinSelect();
    select->autorelease();
    select->build(characterId, target, std::move(answer), "weapon_skin_title.png");
    return select;
}

std::vector<RefPtr<AvatorSkin>> SkinSelect::fitting(int baseId)
{
    return fittingOf(GlobalConfig::sharedObject()->skins.get(), baseId);
}

void SkinSelect::loadChoices(Avator& character, int& worn)
{
    // An empty skin name is the default look, as the figure draws it.
    const std::string wearing = character.skinName.empty() ? "normal" : character.skinName;
    setChoices(AvatorSkin::createDefault(character.baseId), fitting(character.baseId),
               [&](const AvatorSkin& skin) { return skin.skinName == wearing; }, worn);
}

void SkinSelect::dress(Avator& copy, int index) const
{
    copy.setAccessory(nullptr);
    // A choice without a skin name leaves the copy's own skin unchanged.
    if (!choice(index)->skinName.empty()) copy.skinName = choice(index)->skinName;
}

void SkinSelect::fillRequest(Dictionary& request, int index) const
{
    request.setString("mode", "skinChange");
    request.setInt("userSkinId", choice(index)->userSkinId);
    // The base id comes from the chosen skin, not from the character.
    request.setInt("avatorBaseId", choice(index)->kind);
}

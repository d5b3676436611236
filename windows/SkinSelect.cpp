#include "windows/SkinSelect.h"

#include "engine/Array.h"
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
    std::vector<RefPtr<AvatorSkin>> found;
    const Array* skins = GlobalConfig::sharedObject()->skins.get();
    for (size_t i = 0; skins && i < skins->count(); ++i) {
        AvatorSkin* skin = AvatorSkin::load(skins->at<Array>(i));
        if (skin->fits(baseId)) found.emplace_back(skin);
    }
    return found;
}

void SkinSelect::loadChoices(Avator& character, int& worn)
{
    choices_.clear();
    choices_.emplace_back(AvatorSkin::createDefault(character.baseId));
    for (auto& skin : fitting(character.baseId)) choices_.push_back(skin);
    // An empty skin name is the default look, as the figure draws it.
    const std::string wearing = character.skinName.empty() ? "normal" : character.skinName;
    worn = -1;
    for (size_t i = 0; i < choices_.size() && worn < 0; ++i)
        if (choices_[i]->skinName == wearing) worn = static_cast<int>(i);
}

void SkinSelect::dress(Avator& copy, int index) const
{
    copy.setAccessory(nullptr);
    if (!choice(index)->skinName.empty()) copy.skinName = choice(index)->skinName;
}

void SkinSelect::fillRequest(Dictionary& request, int index) const
{
    request.setString("mode", "skinChange");
    request.setInt("userSkinId", choice(index)->userSkinId);
    request.setInt("avatorBaseId", choice(index)->kind);
}

/*
 * Builds weapon records from positional arrays and answers questions about them: growth, sort
 * value, skill wording and thumbnail. loadFromId finds the array in the registered player's list
 * and passes it to load, which does all the field reading. The remaining methods only read the
 * fields that load has filled.
 */
#include "records/Weapon.h"

#include "engine/Sprite.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "records/PlayerRecords.h"
#include "records/SortKey.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"

Weapon* Weapon::create()
{
    return engine::makeAutoreleased<Weapon>();
}

Weapon* Weapon::load(const engine::Array* data)
{
    using namespace records;
    if (!data) return nullptr;
    Weapon* w = create();
    w->id = intAt(data, 0);
    w->baseId = intAt(data, 1);
    w->exp = intAt(data, 2);
    w->level = intAt(data, 3);
    w->attack = intAt(data, 4);
    w->hp = intAt(data, 5);
    w->overLimit = intAt(data, 6);
    w->rarity = intAt(data, 7);
    w->imageName = textAt(data, 8);
    w->name = textAt(data, 9);
    w->hpGrowth = intAt(data, 10);
    w->attackGrowth = intAt(data, 11);
    w->attackAnimation = textAt(data, 12);
    w->motionName = textAt(data, 13);
    w->storedNumber14 = intAt(data, 14);
    w->storedNumber15 = intAt(data, 15);
    w->maxLevel = intAt(data, 16);
    w->equippedBy = intAt(data, 17);
    w->attribute = intAt(data, 18);
    // Made even when element 19 is absent, so after load the list can be walked without a null
    // test.
    w->hitEffects = engine::Array::create();
    if (const engine::Array* effects = arrayAt(data, 19)) {
        for (const auto& item : *effects) w->hitEffects->add(item.get());
    }
    if (const engine::Array* skills = arrayAt(data, 20)) {
        for (const auto& item : *skills) {
            // An element that is not an array reaches create as null. Entries that make no skill
            // are left out, so later skills move to a lower index than they have in the data.
            if (PassiveSkill* skill = PassiveSkill::create(dynamic_cast<const engine::Array*>(item.get())))
                w->passives.emplace_back(skill);
        }
    }
    w->hitSound = textAt(data, 21);
    w->awakeCount = intAt(data, 22);
    w->setCascadeOpacityEnabled(true);
    return w;
}

// Needs PlayerRecords::setShared to have been called; until then the result is null. Each
// successful call makes a new record, so changing its fields leaves the owned list as it was.
Weapon* Weapon::loadFromId(int id)
{
    PlayerRecords* player = PlayerRecords::shared();
    return player ? load(records::firstArrayWithId(player->ownedWeapons(), id)) : nullptr;
}

std::array<int, 2> Weapon::levelStatus(int level) const
{
    return GDTUtil::growthStatus(hpGrowth, attackGrowth, level);
}

int Weapon::sortNum(int key) const
{
    return records::sortValue(key, id, rarity, level, hp, attack);
}

// Joins a condition and an effect. Trigger "combo" with threshold 5 and kind "damegeUp" with value
// 20 gives "5コンボでダメージ20%アップ". The trigger and kind strings, spelling included, are the keys
// compared with the data.
std::vector<std::string> Weapon::skillText() const
{
    std::vector<std::string> texts;
    for (const auto& skill : passives) {
        const std::string n = std::to_string(skill->threshold);
        const std::string v = std::to_string(skill->value);
        std::string text;
        if (skill->trigger == "combo") text = n + "コンボで";
        else if (skill->trigger == "fastanswer") text = n + "秒以内に回答で";
        else if (skill->trigger == "percent") text = n + "%の確率で";
        else if (skill->trigger == "hpLess") text = "HP" + n + "%以下の時に";
        else if (skill->trigger == "hpMore") text = "HP" + n + "%以上の時に";

        if (skill->kind == "damegeUp") text += "ダメージ" + signedPercentText(skill->value, "%アップ", "%ダウン");
        else if (skill->kind == "damegeDown") text += "被ダメージ" + v + "%ダウン";
        else if (skill->kind == "heal") text += "HP" + v + "%回復";
        else if (skill->kind == "skillUp") text += "スキルポイント" + v + "取得";
        else if (skill->kind == "noReduce") text += "属性無視ダメージ";
        else if (skill->kind == "criticalUp") text += "クリティカル" + v + "%アップ";
        // Pushed even when neither trigger nor kind matched, so text i belongs to passives[i].
        texts.push_back(std::move(text));
    }
    return texts;
}

engine::Sprite* Weapon::thumbnailImage() const
{
    engine::Sprite* sprite = records::downloadedSprite(imageName + "_thumbnail.png");
    sprite->setTag(1000);
    sprite->setPosition({90, 87.5f});
    return sprite;
}

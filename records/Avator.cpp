/*
 * Turns positional arrays into fighters for either side, copies them, and works out their
 * passives, growth and sort values. Both loaders read the base numbers first, then add the
 * weapon's hit points and attack to the working values, leaving baseHp and baseAttack as they
 * arrived. Code that needs the bare character reads the base fields; battle values come from hp,
 * maxHp and attack. Elements go through the checked reads, so a short array gives defaults instead
 * of a failure.
 */
#include "records/Avator.h"

#include "engine/Value.h"
#include "engine/lua/LuaSandbox.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "records/PlayerRecords.h"
#include "records/SortKey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Adds in 64 bits so the sum cannot wrap before it is clamped: 2147483000 + 1000 gives 2147483647,
// not a negative number.
int saturatingAdd(int a, long long b)
{
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The bonus a weapon of a shared attribute gives: ⌊value × 1.2⌋ in single precision.
int sharedAttributeBonus(int value)
{
    return engine::toInt32(std::floor(static_cast<float>(value) * 1.2f));
}

// Treats a missing, mistyped or empty element alike, as null, so callers need one test to know
// whether there is anything to load.
const engine::Array* nonEmptyArrayAt(const engine::Array* data, size_t index)
{
    const engine::Array* element = records::arrayAt(data, index);
    return element && !element->empty() ? element : nullptr;
}

} // namespace

Avator* Avator::create()
{
    // Autoreleased: a caller that keeps the node must hold a reference or add it to a parent.
    return engine::makeAutoreleased<Avator>();
}

Avator* Avator::load(const engine::Array* data)
{
    if (!data) return nullptr;
    // Length alone picks the layout, so a character array with an element too few or too many is
    // read as an enemy.
    return data->count() == kCharacterLength ? loadCharacter(data) : loadEnemy(data);
}

Avator* Avator::loadCharacter(const engine::Array* data)
{
    using namespace records;
    if (!data) return nullptr;
    Avator* a = create();
    a->id = intAt(data, 0);
    a->baseId = intAt(data, 1);
    a->exp = intAt(data, 2);
    a->level = intAt(data, 3);
    a->baseAttack = intAt(data, 4);
    a->baseHp = intAt(data, 5);
    a->overLimit = intAt(data, 6);
    a->rarity = intAt(data, 7);
    a->imageName = textAt(data, 8);
    a->name = textAt(data, 9);
    a->text10 = textAt(data, 10);
    a->attribute = intAt(data, 11);
    a->effectiveAttribute = a->attribute;
    a->hpGrowth = intAt(data, 12);
    a->attackGrowth = intAt(data, 13);
    a->text14 = textAt(data, 14);
    a->maxLevel = intAt(data, 15);
    a->skillType = textAt(data, 16);
    a->skillPointMax = intAt(data, 17);
    a->skillValue = intAt(data, 18);
    a->skillTurns = intAt(data, 19);
    a->skillTarget = intAt(data, 20);

    if (const engine::Array* passive = nonEmptyArrayAt(data, 21)) {
        if (PassiveSkill* skill = PassiveSkill::create(passive)) a->passives.emplace_back(skill);
    }

    a->hp = a->baseHp;
    a->attack = a->baseAttack;
    if (const engine::Array* weaponData = nonEmptyArrayAt(data, 22)) {
        Weapon* weapon = Weapon::load(weaponData);
        a->setWeapon(weapon);
        // Attributes are bit sets, so the fighter gains the weapon's bits. The bonus test below
        // uses its own attribute, not this union, which would overlap with any non-zero weapon
        // attribute. With attribute 1, a weapon of attribute 3 and attack 7 adds 8, while one of
        // attribute 2 adds 7.
        a->effectiveAttribute = a->attribute | weapon->attribute;
        if (a->attribute & weapon->attribute) {
            a->hp = saturatingAdd(a->baseHp, sharedAttributeBonus(weapon->hp));
            a->attack = saturatingAdd(a->baseAttack, sharedAttributeBonus(weapon->attack));
        } else {
            a->hp = saturatingAdd(a->baseHp, weapon->hp);
            a->attack = saturatingAdd(a->baseAttack, weapon->attack);
        }
    }

    a->skinName = textAt(data, 23);
    a->accessoryGroup = textAt(data, 24);
    if (const engine::Array* accessory = nonEmptyArrayAt(data, 25)) a->setAccessory(Accessory::load(accessory));

    // Taken after the weapon's share is added, so a character starts at full health.
    a->maxHp = a->hp;
    a->side = kPlayerSide;
    a->awakeCount = intAt(data, 26);
    a->applyLooks(a->getWeapon());
    a->skillPoint = 0;
    a->setCascadeOpacityEnabled(true);
    return a;
}

Avator* Avator::loadEnemy(const engine::Array* data)
{
    using namespace records;
    if (!data) return nullptr;
    Avator* a = create();
    // An enemy array carries a single number, which serves as both ids.
    a->id = a->baseId = intAt(data, 0);
    a->name = textAt(data, 1);
    a->attack = a->baseAttack = intAt(data, 2);
    a->hp = intAt(data, 3);
    a->maxHp = a->baseHp = intAt(data, 4);
    a->imageName = textAt(data, 5);
    a->attribute = a->effectiveAttribute = intAt(data, 6);
    a->attackInterval = a->turnCounter = intAt(data, 7);

    // The script arrives with the battle data, so it runs sandboxed; one that fails to load
    // leaves the enemy a plain one instead of half-scripted.
    const std::string script = textAt(data, 8);
    // The chunk name tells which enemy a script error or a cut-off belongs to.
    if (!script.empty() && engine::LuaSandbox::shared().runChunk(script, "enemy " + std::to_string(a->id)))
        a->scripted = &engine::LuaSandbox::shared();

    // Unlike a character, an enemy gets the plain weapon values whatever the attributes, and its
    // effectiveAttribute stays its own. With a weapon of 20 hit points, 100 of 100 becomes 120 of
    // 120, but 40 of 100 becomes 40 of 120.
    if (const engine::Array* weaponData = nonEmptyArrayAt(data, 9)) {
        Weapon* weapon = Weapon::load(weaponData);
        a->setWeapon(weapon);
        // A wounded enemy keeps its hit points; only the maximum grows.
        if (a->hp == a->baseHp) a->hp = saturatingAdd(a->baseHp, weapon->hp);
        a->maxHp = saturatingAdd(a->baseHp, weapon->hp);
        a->attack = saturatingAdd(a->attack, weapon->attack);
    }

    a->dropKind = "none";
    const std::string drop = textAt(data, 10);
    if (!drop.empty() && drop != "none") {
        a->dropKind = drop;
        // Other kinds keep their name with an amount of 0.
        if (drop == "ring" || drop == "key" || drop == "item") a->dropAmount = intAt(data, 11);
        if (drop == "item") a->dropItemId = intAt(data, 13);
    }

    a->skinName = "normal";
    a->side = kEnemySide;
    a->applyLooks(a->getWeapon());
    a->skillPoint = 0;
    a->setCascadeOpacityEnabled(true);
    return a;
}

Avator* Avator::loadFromId(int id)
{
    PlayerRecords* player = PlayerRecords::shared();
    // Null without player records or a match, since load() passes a null array on as null. Each
    // call builds a new node.
    return player ? load(records::firstArrayWithId(player->ownedAvators(), id)) : nullptr;
}

// The copy shares the weapon and accessory objects with the original, so a change to either shows
// in both. Its hp and attack stay 0 although maxHp is copied, and getAllPassive() on it yields
// only weapon passives.
Avator* Avator::clone() const
{
    Avator* c = create();
    c->id = id;
    c->baseId = baseId;
    c->exp = exp;
    c->level = level;
    c->baseAttack = baseAttack;
    c->baseHp = baseHp;
    c->overLimit = overLimit;
    c->rarity = rarity;
    c->imageName = imageName;
    c->name = name;
    c->text10 = text10;
    c->attribute = attribute;
    c->effectiveAttribute = effectiveAttribute;
    c->hpGrowth = hpGrowth;
    c->attackGrowth = attackGrowth;
    c->text14 = text14;
    c->maxLevel = maxLevel;
    c->skillType = skillType;
    c->skillPointMax = skillPointMax;
    c->skillValue = skillValue;
    c->skillTurns = skillTurns;
    c->skillTarget = skillTarget;
    c->maxHp = maxHp;
    c->side = side;
    c->skinName = skinName;
    c->setAccessory(getAccessory());
    c->awakeCount = awakeCount;
    c->setWeapon(getWeapon());
    c->applyLooks(getWeapon());
    c->setCascadeOpacityEnabled(true);
    return c;
}

// The pointers are borrowed: they last only while this fighter and its weapon keep the skills. On
// any side but the enemy's, an awakeCount of 2 unlocks indexes 0 and 1, and a count of 0 or less
// unlocks none.
std::vector<PassiveSkill*> Avator::getAllPassive() const
{
    std::vector<PassiveSkill*> all;
    for (const auto& skill : passives) all.push_back(skill.get());
    if (Weapon* weapon = getWeapon()) {
        for (size_t i = 0; i < weapon->passives.size(); ++i) {
            if (side == kEnemySide || static_cast<long long>(i) < weapon->awakeCount) all.push_back(weapon->passives[i].get());
        }
    }
    return all;
}

std::array<int, 2> Avator::levelStatus(int level) const
{
    // Uses the level passed in, not the stored one, so other levels can be previewed.
    return GDTUtil::growthStatus(hpGrowth, attackGrowth, level);
}

int Avator::sortNum(int key) const
{
    // Sorts by the current hp and attack, weapon included, rather than the base values.
    return records::sortValue(key, id, rarity, level, hp, attack);
}

#pragma once

#include "engine/Array.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/spine/SkeletonNode.h"
#include "records/Accessory.h"
#include "records/AvatorStatusPlate.h"
#include "records/Buff.h"
#include "records/PassiveSkill.h"
#include "records/Weapon.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class LuaSandbox;
class Sprite;
class Touch;
}

// Every fighter and every collectable character: an owned character, a master entry, a
// friend's support character or an enemy. A record that is also the node drawing it.
class Avator : public engine::Node {
public:
    static constexpr int kPlayerSide = 1;
    static constexpr int kEnemySide = 2;
    static constexpr size_t kCharacterLength = 27;

    enum ActionState { kIdle = 0, kAttacking = 10, kTargeted = 20, kHurt = 30, kDying = 40 };

    // All numbers 0, all texts empty, no weapon, no accessory, no lists.
    static Avator* create();
    // A character array (27 elements) or an enemy array (any other length); none without an
    // array. Missing or mistyped elements take 0, "" or nothing.
    static Avator* load(const engine::Array* data);
    // One layout whatever the length, for lists that only ever hold one kind.
    static Avator* loadCharacter(const engine::Array* data);
    static Avator* loadEnemy(const engine::Array* data);
    // The first owned character whose element 0 is `id`; none when nothing matches.
    static Avator* loadFromId(int id);
    // A second picture of the same character: identity, status values, skill, looks and
    // weapon; not its battle state, hit points, attack or passive skills.
    Avator* clone() const;

    // Inside (−89, 0) – (89, 216) in node space.
    virtual bool containsTouch(const engine::Touch* touch) const;
    virtual Weapon* getWeapon() const { return weapon_.get(); }
    virtual void setWeapon(Weapon* weapon) { weapon_.reset(weapon); }
    virtual Accessory* getAccessory() const { return accessory_.get(); }
    virtual void setAccessory(Accessory* accessory) { accessory_.reset(accessory); }

    // Its own passives, then the weapon's unlocked ones (all of them for an enemy).
    std::vector<PassiveSkill*> getAllPassive() const;
    std::array<int, 2> levelStatus(int level) const;
    // 1000 id, 1001 rarity, 1002 level, 1003 hp, 1004 attack; other keys 0.
    int sortNum(int key) const;
    std::string skillText() const;
    std::string skillTargetText() const;
    std::string passiveText() const;
    // The thumbnail of the character in its skin, at (90, 87); a stand-in when missing.
    engine::Sprite* thumbnailImage() const;

    // Battle changes. A dead fighter takes none.
    void hpChange(int delta, const std::string& label = {});
    void skillPointChange(int delta);
    bool isDead() const { return dead; }

    // Presentation.
    void setupStatus(int mode);
    void setupImage();
    void changeWeapon(Weapon* weapon);
    void weaponUpdate() { changeWeapon(weapon_.get()); }
    void fireImage(const std::string& frameName, float delay);
    void actionStart(const std::string& animation);
    void attackMoveEnd();
    void attackDelayEnd();
    void attackThrow(Avator* target);
    void attackEnd();
    void removeNove(engine::Node* node);

    engine::SkeletonNode* skeleton() const { return skeleton_.get(); }
    engine::SkeletonNode* accessorySkeleton() const { return accessorySkeleton_.get(); }
    AvatorStatusPlate* statusPlate() const { return statusPlate_.get(); }
    // Where the plate, damage numbers and icons go; none before setupStatus.
    engine::Node* overlayNode() const { return overlay_.get(); }
    bool statusAnimating() const { return statusAnimating_; }

    Avator();
    ~Avator() override;
    void onExit() override;
    void cleanup() override;
    std::string kindName() const override { return "Avator"; }

    // Record.
    int id = 0;
    int baseId = 0;
    int exp = 0;
    int level = 0;
    int maxLevel = 0;
    int rarity = 0;
    int overLimit = 0;
    int awakeCount = 0;
    int baseHp = 0;
    int baseAttack = 0;
    int hpGrowth = 0;
    int attackGrowth = 0;
    std::string imageName;
    std::string name;
    std::string text10; // stored and copied, never read
    std::string text14;
    int attribute = 0;
    int effectiveAttribute = 0;
    std::string skillType;
    int skillPointMax = 0;
    int skillValue = 0;
    int skillTurns = 0;
    int skillTarget = 0; // −1 single, −2 whole side, else attribute bits
    std::vector<engine::RefPtr<PassiveSkill>> passives;
    std::string accessoryGroup;
    std::string skinName;
    int side = 0;

    // Battle.
    int hp = 0;
    int maxHp = 0;
    int attack = 0;
    int skillPoint = 0;
    int projectedHp = 0;
    bool dead = false;
    int actionState = kIdle;
    std::vector<engine::RefPtr<Buff>> buffs;

    // Enemies.
    int attackInterval = 0;
    int turnCounter = 0;
    std::string dropKind;
    int dropAmount = 0;
    int dropItemId = 0;
    // The shared interpreter when the enemy's script loaded; none for a plain enemy.
    engine::LuaSandbox* scripted = nullptr;

    // Presentation.
    std::string motionName;
    std::string attackAnimation;
    engine::Vec2 homePosition;

private:
    void applyLooks(Weapon* weapon);
    void showNumber(int magnitude, const std::string& label);
    void scheduleStatus();
    void statusStep();
    // Side 1 faces the enemies mirrored; `towardsHome` turns it round for the walk back.
    void face(bool towardsHome);
    engine::Node* effectLayer();

    engine::RefPtr<Weapon> weapon_;
    engine::RefPtr<Accessory> accessory_;
    // Children, also held here so that a caller removing one cannot leave a dangling pointer.
    engine::RefPtr<engine::SkeletonNode> skeleton_;
    engine::RefPtr<engine::SkeletonNode> accessorySkeleton_;
    engine::RefPtr<engine::Node> overlay_;
    engine::RefPtr<AvatorStatusPlate> statusPlate_;
    bool statusAnimating_ = false;
    // Cleared when the record goes, so skeleton listeners that outlive it do nothing.
    std::shared_ptr<bool> alive_;
};

/*
 * Builds a fighter's skeletons, dresses them and plays its attack. setupImage replaces the body
 * and accessory skeletons and defers weaponUpdate; changeWeapon puts the weapon's texture and pose
 * on the body. An attack plays on track 1 above the looping animation on track 0, and its end
 * leads, directly or after a walk home, to attackEnd, which restores idle. Listeners on the
 * attack's animation entries share alive_ with the fighter and do nothing once it is destroyed.
 */
#include "records/Avator.h"

#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/TouchArea.h"
#include "engine/actions/Actions.h"
#include "engine/spine/SkeletonNode.h"
#include "records/GDTUtil.h"
#include "records/PlayerRecords.h"
#include "records/RecordImages.h"

#include <cmath>

namespace {

constexpr const char* kBlankPicture = "blank.png";
constexpr const char* kDefaultAttack = "attack_slash_01";

// Both files must be present; one alone gives no skeleton, and the callers here cope with null.
engine::SkeletonNode* downloadedSkeleton(const std::string& name)
{
    const std::string data = GDTUtil::path(name + ".json");
    const std::string atlas = GDTUtil::path(name + ".atlas");
    if (data.empty() || atlas.empty()) return nullptr;
    return engine::SkeletonNode::create(data, atlas, 1);
}

// The application's own blank picture, or the downloaded one.
engine::Texture* blankTexture()
{
    engine::TextureCache& cache = engine::TextureCache::shared();
    if (engine::Texture* texture = cache.addImage(kBlankPicture)) return texture;
    const std::string downloaded = GDTUtil::path(kBlankPicture);
    return downloaded.empty() ? nullptr : cache.addImage(downloaded);
}

float battleSpeed()
{
    PlayerRecords* player = PlayerRecords::shared();
    return player ? player->currentBattleSpeed() : 1.0f;
}

} // namespace

Avator::Avator() : alive_(std::make_shared<bool>(true)) {}

Avator::~Avator()
{
    *alive_ = false;
}

bool Avator::containsTouch(const engine::Touch* touch) const
{
    return touch && engine::touchInArea(*this, *touch, engine::Rect(-89, 0, 178, 216));
}

engine::Sprite* Avator::thumbnailImage() const
{
    // The skin "normal" shares the picture of an empty skin name: image "a" gives
    // "a_thumbnail.png", and with skin "b" it gives "a_b_thumbnail.png".
    const bool plain = skinName.empty() || skinName == "normal";
    engine::Sprite* sprite =
        records::downloadedSprite(plain ? imageName + "_thumbnail.png" : imageName + "_" + skinName + "_thumbnail.png");
    sprite->setPosition({90, 87});
    return sprite;
}

void Avator::applyLooks(Weapon* weapon)
{
    motionName = weapon ? weapon->motionName : "move";
    attackAnimation = weapon ? weapon->attackAnimation : kDefaultAttack;
}

void Avator::setupImage()
{
    if (skeleton_) skeleton_->removeFromParent();
    if (accessorySkeleton_) accessorySkeleton_->removeFromParent();
    skeleton_ = downloadedSkeleton(imageName);
    accessorySkeleton_ = nullptr;
    if (skeleton_) {
        skeleton_->setMix(0.2f);
        skeleton_->setAnimation(0, "idle", true);
        skeleton_->setSkin(skinName);
        addChild(skeleton_.get(), 100);
    }
    Accessory* accessory = getAccessory();
    if (accessory && !accessory->isNone()) {
        accessorySkeleton_ = downloadedSkeleton(accessory->imageName);
        if (accessorySkeleton_) {
            accessorySkeleton_->setMix(0.2f);
            accessorySkeleton_->setAnimation(0, "idle", true);
            addChild(accessorySkeleton_.get(), 120);
        }
    }
    // Both skeletons have just been replaced, so the facing has to be applied to the new ones.
    face(false);
    scheduleOnce("weaponUpdate", [this](float) { weaponUpdate(); }, 0);
}

void Avator::changeWeapon(Weapon* weapon)
{
    // Set before the picture and skeleton checks, so later attacks use the weapon's animation name
    // even when its picture is missing.
    applyLooks(weapon);
    std::string picture = weapon ? GDTUtil::path(weapon->imageName + ".png") : std::string();
    engine::Texture* texture = picture.empty() ? nullptr : engine::TextureCache::shared().addImage(picture);
    // A weapon whose picture is missing is drawn like no weapon rather than with the atlas's.
    const bool blank = !texture;
    if (blank) texture = blankTexture();
    if (!skeleton_) return;
    skeleton_->setAttachmentTexture("weapon", texture);
    if (!blank) {
        // The attack's last pose holds the weapon the way the character carries it.
        if (engine::spine::TrackEntryPtr entry = skeleton_->addAnimation(1, attackAnimation, false))
            entry->setTrackTime(entry->animationEnd());
    }
}

void Avator::face(bool towardsHome)
{
    // Player fighters are mirrored towards the foe and plain on the way home; enemies are the
    // other way round.
    const bool mirrored = (side == kPlayerSide) != towardsHome;
    for (engine::SkeletonNode* node : {skeleton_.get(), accessorySkeleton_.get()})
        // Only the direction changes: the battle draws its fighters smaller.
        if (node) node->setScaleX(mirrored ? -std::abs(node->scaleX()) : std::abs(node->scaleX()));
}

void Avator::actionStart(const std::string& animation)
{
    if (skeleton_) skeleton_->setAnimation(0, animation, true);
}

void Avator::attackMoveEnd()
{
    auto walkBack = [this]() {
        face(true);
        // battleSpeed scales the time, not the pace: a value of 1 walks home in 0.5 s, a value of
        // 2 in 1 s.
        runAction(engine::Sequence::create({
            engine::MoveTo::create(battleSpeed() * 0.5f, homePosition),
            engine::CallFunc::create([this]() { attackEnd(); }),
        }));
    };
    engine::spine::TrackEntryPtr entry = skeleton_ ? skeleton_->addAnimation(1, attackAnimation, false) : nullptr;
    // Without the animation there is nothing to wait for; waiting would stall the turn.
    if (!entry) return walkBack();
    // The listener holds its own reference to the flag, so the check works after the fighter is
    // gone; walkBack uses the fighter and must not run then.
    entry->setEndListener([alive = alive_, walkBack](engine::spine::TrackEntry&) {
        if (*alive) walkBack();
    });
}

void Avator::attackDelayEnd()
{
    engine::spine::TrackEntryPtr entry = skeleton_ ? skeleton_->addAnimation(1, attackAnimation, false) : nullptr;
    // As in attackMoveEnd, a missing animation must not stall the attack, but here there is no
    // walk back.
    if (!entry) return attackEnd();
    entry->setEndListener([this, alive = alive_](engine::spine::TrackEntry&) {
        if (*alive) attackEnd();
    });
}

void Avator::attackThrow(Avator* target)
{
    attackDelayEnd();
}

// Both ways of attacking end here, after any walk home, so face(false) turns the fighter back to
// the foe.
void Avator::attackEnd()
{
    face(false);
    if (skeleton_) skeleton_->setAnimation(0, "idle", true);
    actionState = kIdle;
}

// Leaving the scene also empties passives and buffs, so passiveText is empty until they are filled
// again.
void Avator::onExit()
{
    engine::Node::onExit();
    if (statusPlate_) {
        statusPlate_->removeFromParent();
        statusPlate_ = nullptr;
    }
    passives.clear();
    buffs.clear();
}

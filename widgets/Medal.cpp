/*
 * Builds a thumbnail as a stack of child sprites on a rarity frame: the main picture at z 0, a
 * carried weapon at 1, the top rarity's overlay at 2 and the attribute icon at 3. A weapon medal
 * is complete when made. A character medal may put its picture off, and then holds the character
 * until loadAvatorImage() is called.
 */
#include "widgets/Medal.h"

#include "engine/SpriteFrameCache.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "records/Weapon.h"

#include <algorithm>

namespace {

constexpr engine::Vec2 kCentre{129, 129};
constexpr engine::Vec2 kBesideWeapon{100, 129};
constexpr engine::Vec2 kWeaponPicture{190, 129};
constexpr engine::Vec2 kAttributeIcon{36, 221.5f};

} // namespace

bool Medal::initWithRarity(int rarity)
{
    // Rarities come from the server; only 1 to 5 have a frame.
    const int frame = std::clamp(rarity, 1, 5);
    // The clamped number picks the frame: a rarity of 0 uses frame 1 and a rarity of 7 uses frame
    // 5.
    engine::SpriteFrame* picture =
        engine::SpriteFrameCache::shared().spriteFrameByName("GDT_select_" + std::to_string(frame) + ".png");
    if (picture) initWithSpriteFrame(picture);
    if (rarity == 5) {
        engine::Sprite* over = records::frameSprite("GDT_select_5_over.png");
        over->setPosition(kCentre);
        addChild(over, 2);
    }
    return true;
}

void Medal::addAttributeIcon(int attribute)
{
    engine::Sprite* icon = records::frameSprite("attribute_" + std::to_string(attribute) + ".png");
    icon->setPosition(kAttributeIcon);
    addChild(icon, 3);
}

Medal* Medal::createWithAvator(Avator* avator, bool withWeaponAttribute, bool imageReady)
{
    if (!avator) return nullptr;
    auto* medal = engine::makeAutoreleased<Medal>();
    medal->id_ = avator->id;
    medal->initWithRarity(avator->rarity);
    // Must be set before loadAvatorImage(), which returns at once when no character is held.
    medal->avator_ = avator;
    medal->addAttributeIcon(withWeaponAttribute ? avator->effectiveAttribute : avator->attribute);
    if (imageReady) medal->loadAvatorImage();
    return medal;
}

void Medal::loadAvatorImage()
{
    // Makes repeated calls harmless, and calls on weapon medals too, since those are marked ready
    // when made.
    if (imageReady_ || !avator_) return;
    imageReady_ = true;
    Weapon* weapon = avator_->getWeapon();
    engine::Sprite* picture = avator_->thumbnailImage();
    // With a weapon the character moves left from x 129 to 100, which makes room for the smaller
    // weapon picture at x 190.
    picture->setPosition(weapon ? kBesideWeapon : kCentre);
    // The overlay and icon may have been added long before; z 0 still keeps a late picture beneath
    // them.
    addChild(picture, 0, kPictureTag);
    if (weapon) {
        engine::Sprite* weaponPicture = weapon->thumbnailImage();
        weaponPicture->setScale(0.8f);
        weaponPicture->setPosition(kWeaponPicture);
        addChild(weaponPicture, 1);
    }
    // The reference was only needed for the picture, so the medal stops keeping the character
    // alive.
    avator_ = nullptr;
}

Medal* Medal::createWithWeapon(Weapon* weapon)
{
    if (!weapon) return nullptr;
    auto* medal = engine::makeAutoreleased<Medal>();
    medal->id_ = weapon->id;
    medal->initWithRarity(weapon->rarity);
    engine::Sprite* picture = weapon->thumbnailImage();
    picture->setPosition(kCentre);
    medal->addChild(picture, 0, kPictureTag);
    medal->addAttributeIcon(weapon->attribute);
    medal->imageReady_ = true;
    return medal;
}

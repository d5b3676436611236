#pragma once

#include "engine/Sprite.h"

class Avator;
class Weapon;

// The square thumbnail of a character or weapon: rarity frame, picture, carried weapon,
// rarity-5 overlay and attribute icon. Callers place, scale, tag and hit-test it.
class Medal : public engine::Sprite {
public:
    static constexpr int kPictureTag = 1;

    // withWeaponAttribute: the icon shows the attribute combined with the weapon's.
    // imageReady: the picture is put in place at once (otherwise by loadAvatorImage).
    static Medal* createWithAvator(Avator* avator, bool withWeaponAttribute, bool imageReady);
    static Medal* createWithWeapon(Weapon* weapon);

    // Puts the character picture in place for a medal made without it; nothing otherwise.
    void loadAvatorImage();

    int id() const { return id_; }
    bool imageReady() const { return imageReady_; }
    std::string kindName() const override { return "Medal"; }

private:
    bool initWithRarity(int rarity);
    void addAttributeIcon(int attribute);

    int id_ = 0;
    bool imageReady_ = false;
    engine::RefPtr<Avator> avator_; // until its picture is in place
};

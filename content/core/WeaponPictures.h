#pragma once

#include "content/core/Canvas.h"

#include <string>

namespace content {

// The weapon kinds the sample pictures can show, read from an image name "wp_<kind>_<number>"
// (its pictures are that name plus "_thumbnail.png", "_ST.png" or ".png").
enum class WeaponKind { Sword, Bow, Staff, Axe, Book };

// The kind named in the picture name; a sword for a name that names none of them.
WeaponKind weaponKindOf(const std::string& pictureName);

// The square picture of a weapon (thumbnail and large picture): the weapon standing diagonally.
void paintWeaponPicture(Canvas& c, const std::string& pictureName);

// The picture a figure holds: lying along the skeleton's weapon attachment, grip on the left.
void paintWeaponAttachment(Canvas& c, const std::string& pictureName, Rgba accent);

} // namespace content

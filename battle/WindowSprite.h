#pragma once

#include "engine/Sprite.h"

#include <string>

// An atlas frame, else the picture file of that name, else a blank of the given size: a
// window without its pictures still answers taps where its buttons would be.
inline engine::Sprite* windowSprite(const std::string& name, engine::Size fallback)
{
    if (engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name)) return sprite;
    if (engine::Sprite* sprite = engine::Sprite::create(name)) return sprite;
    engine::Sprite* blank = engine::Sprite::create();
    blank->setContentSize(fallback);
    return blank;
}

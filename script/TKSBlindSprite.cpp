#include "script/TKSBlindSprite.h"

#include "engine/render/Program.h"
#include "engine/render/Texture.h"

#include <algorithm>

TKSBlindSprite* TKSBlindSprite::createSprite(engine::Texture* texture, float duration, float size)
{
    if (!texture) return nullptr;
    auto* sprite = engine::makeAutoreleased<TKSBlindSprite>();
    if (!sprite->initWithTexture(texture, {0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())})) return nullptr;
    sprite->setAnchorPoint({0, 0});
    sprite->duration_ = duration;
    sprite->size_ = size;
    return sprite;
}

void TKSBlindSprite::buildCustomUniforms()
{
    time_ = 0;
    if (engine::Program* p = program()) {
        p->setUniform("u_time", 0.0f);
        p->setUniform("u_size", size_);
    }
    startTimer();
}

void TKSBlindSprite::setCustomUniforms()
{
    if (engine::Program* p = program()) p->setUniform("u_time", time_);
}

void TKSBlindSprite::update(float dt)
{
    elapsed_ += dt;
    time_ = duration_ > 0 ? std::min(elapsed_ / duration_, 1.0f) : 1.0f;
    setCustomUniforms();
    if (time_ >= 1) complete();
}

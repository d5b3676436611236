/*
 * Sends the size once, when the program is loaded, and leaves the running time to the base class.
 * The size is set at creation, before that.
 */
#include "script/TKSBlindSprite.h"

#include "engine/render/Program.h"

TKSBlindSprite* TKSBlindSprite::createSprite(engine::Texture* texture, float duration, float size)
{
    auto* sprite = engine::makeAutoreleased<TKSBlindSprite>();
    if (!sprite->initTimed(texture, duration)) return nullptr;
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

/*
 * Sends a colour matrix once, when the program is loaded; the base class then advances the time
 * that goes with it.
 */
#include "script/TKSColortransformSprite.h"

#include "engine/render/Program.h"

#include <algorithm>

TKSColortransformSprite* TKSColortransformSprite::createSprite(engine::Texture* texture, float duration, const float* matrix)
{
    auto* sprite = engine::makeAutoreleased<TKSColortransformSprite>();
    if (!sprite->initTimed(texture, duration)) return nullptr;
    // Reads exactly 20 floats, so the caller's array must hold them; it isn't needed afterwards.
    std::copy(matrix, matrix + 20, sprite->matrix_.begin());
    return sprite;
}

void TKSColortransformSprite::buildCustomUniforms()
{
    time_ = 0;
    if (engine::Program* p = program()) {
        p->setUniform("u_time", 0.0f);
        p->setUniform("u_matrix", matrix_.data(), matrix_.size());
    }
    startTimer();
}

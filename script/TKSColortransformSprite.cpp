#include "script/TKSColortransformSprite.h"

#include "engine/render/Program.h"
#include "engine/render/Texture.h"

#include <algorithm>

TKSColortransformSprite* TKSColortransformSprite::createSprite(engine::Texture* texture, float duration, const float* matrix)
{
    if (!texture) return nullptr;
    auto* sprite = engine::makeAutoreleased<TKSColortransformSprite>();
    if (!sprite->initWithTexture(texture, {0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())})) return nullptr;
    sprite->setAnchorPoint({0, 0});
    sprite->duration_ = duration;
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

void TKSColortransformSprite::setCustomUniforms()
{
    if (engine::Program* p = program()) p->setUniform("u_time", time_);
}

void TKSColortransformSprite::update(float dt)
{
    elapsed_ += dt;
    time_ = duration_ > 0 ? std::min(elapsed_ / duration_, 1.0f) : 1.0f;
    setCustomUniforms();
    if (time_ >= 1) complete();
}

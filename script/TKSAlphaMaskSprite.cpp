/*
 * Dissolves a snapshot through a mask by moving one time value per frame. A factory stores both
 * textures, loading the program then sends the first uniforms and starts the timer, and update
 * moves the time until it passes the end and completes. The direction must be set before the
 * program is loaded, because the starting time is taken from it.
 */
#include "script/TKSAlphaMaskSprite.h"

#include "engine/FileUtils.h"
#include "engine/TextureCache.h"
#include "engine/render/Program.h"
#include "engine/render/Texture.h"

TKSAlphaMaskSprite* TKSAlphaMaskSprite::createSprite(const std::string& maskFile, engine::Texture* snapshot, float duration)
{
    engine::Texture* mask = engine::FileUtils::isConfinedRelativePath(maskFile) ? engine::TextureCache::shared().addImage(maskFile) : nullptr;
    if (!mask || !snapshot) return nullptr;
    auto* sprite = engine::makeAutoreleased<TKSAlphaMaskSprite>();
    return sprite->init(mask, snapshot, duration) ? sprite : nullptr;
}

TKSAlphaMaskSprite* TKSAlphaMaskSprite::createSprite(engine::Sprite* mask, engine::Texture* snapshot, float duration)
{
    if (!mask || !mask->texture() || !snapshot) return nullptr;
    auto* sprite = engine::makeAutoreleased<TKSAlphaMaskSprite>();
    return sprite->init(mask->texture(), snapshot, duration) ? sprite : nullptr;
}

bool TKSAlphaMaskSprite::init(engine::Texture* mask, engine::Texture* snapshot, float duration)
{
    if (!initWithTexture(snapshot, {0, 0, float(snapshot->pixelWidth()), float(snapshot->pixelHeight())})) return false;
    setAnchorPoint({0, 0});
    mask_ = mask;
    duration_ = duration;
    setBlendFunc({770, 771});
    return true;
}

void TKSAlphaMaskSprite::buildCustomUniforms()
{
    if (engine::Program* p = program()) {
        p->setUniform("u_overlayTexture", 1);
        p->setUniform("u_texture", 0);
    }
    time_ = reverse_ ? -1.0f : 1.0f;
    if (engine::Program* p = program()) p->setUniform("u_time", time_);
    // The time covers a distance of 2, from 1 to -1, so each step of 1 takes half the duration.
    half_ = duration_ / 2;
    firstFrame_ = true;
    startTimer();
}

void TKSAlphaMaskSprite::setCustomUniforms()
{
    if (engine::Program* p = program()) p->setUniform("u_time", time_);
}

engine::DrawState TKSAlphaMaskSprite::drawState() const
{
    engine::DrawState state = Sprite::drawState();
    // The sprite's own texture is the snapshot, which also gives its size; for drawing it moves to
    // the overlay and the mask takes the first place.
    state.texture = mask_.get();
    state.overlay = texture();
    return state;
}

void TKSAlphaMaskSprite::update(float dt)
{
    if (firstFrame_) {
        firstFrame_ = false;
        // Shows the starting state for one frame and leaves that frame's dt out. A duration of 0
        // or less goes on and completes at once.
        if (half_ > 0) return;
    }
    if (half_ <= 0) {
        time_ = reverse_ ? 1.0f : -1.0f;
        setCustomUniforms();
        complete();
        return;
    }
    elapsed_ += dt;
    // With a duration of 2, half_ is 1: elapsed 0.5 gives 0.5, 1 gives 0 and 2 gives -1.
    // Completion waits for a value beyond the end.
    float a = 1 - elapsed_ / half_;
    if (reverse_) a = -a;
    time_ = a;
    setCustomUniforms();
    if (a < -1 || a > 1) complete();
}

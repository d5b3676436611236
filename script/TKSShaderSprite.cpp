/*
 * Loads a fragment program for a sprite and runs its timed effect. Loading ends in the subclass's
 * buildCustomUniforms, which starts the timer; update then advances the time until complete runs
 * the callback.
 */
#include "script/TKSShaderSprite.h"

#include "engine/FileUtils.h"
#include "engine/render/GL.h"
#include "engine/render/Program.h"
#include "engine/render/Texture.h"

#include <algorithm>

bool TKSShaderSprite::loadShaderProgram(const std::string& file)
{
    setFragmentSource(file);
    return initShader();
}

bool TKSShaderSprite::initShader()
{
    usable_ = false;
    if (!engine::FileUtils::isConfinedRelativePath(fragmentSource_) || !engine::FileUtils::shared().isFileExist(fragmentSource_))
        return false;
    // Without GL there is no program, yet the timer still runs and the effect completes, which is
    // why the uniform code tests program().
    if (engine::gl::available()) {
        engine::RefPtr<engine::Program> program(engine::Program::createWithFragmentFile(fragmentSource_));
        if (!program) return false;
        setProgram(program.get());
    }
    usable_ = true;
    buildCustomUniforms();
    return true;
}

void TKSShaderSprite::startTimer()
{
    elapsed_ = 0;
    setBlendFunc({770, 771});
    scheduleUpdate();
}

void TKSShaderSprite::complete()
{
    if (completed_) return;
    completed_ = true;
    unscheduleUpdate();
    // The callback may release the last other reference to this sprite, so one is held until it
    // returns. It is moved out first, which also frees what it captured.
    engine::RefPtr<TKSShaderSprite> keep(this);
    auto done = std::move(done_);
    if (done) done();
}

bool TKSTimedSprite::initTimed(engine::Texture* texture, float duration)
{
    if (!texture || !initWithTexture(texture, {0, 0, float(texture->pixelWidth()), float(texture->pixelHeight())})) return false;
    setAnchorPoint({0, 0});
    duration_ = duration;
    return true;
}

void TKSTimedSprite::setCustomUniforms()
{
    if (engine::Program* p = program()) p->setUniform("u_time", time_);
}

void TKSTimedSprite::update(float dt)
{
    elapsed_ += dt;
    // With a duration of 2, elapsed 0.5 gives 0.25 and 2.5 is held at 1.
    time_ = duration_ > 0 ? std::min(elapsed_ / duration_, 1.0f) : 1.0f;
    setCustomUniforms();
    if (time_ >= 1) complete();
}

/*
 * Dissolves the old picture with a mask sprite and a shader. play moves the front to the mask,
 * flips the screen and takes the snapshot, in that order, then leaves the rest of the run to
 * transition::runSprite.
 */
#include "script/commands/TKSalphamask.h"

#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/TKSAlphaMaskSprite.h"
#include "script/commands/TransitionSupport.h"

void TKSalphamask::setParam(const rapidjson::Value& params)
{
    pattern_ = script_params::text(params, "pattern");
    int duration = script_params::integer(params, "duration", kNotGiven);
    // Milliseconds become seconds: 500 gives 0.5, and a missing value gives 1.
    duration_ = duration == kNotGiven ? 1.0f : duration / 1000.0f;
    reverse_ = script_params::flag(params, "reverse");
    systemAreaVisible_ = script_params::flag(params, "systemAreaVisible");
}

void TKSalphamask::play(ScriptLauncher* launcher)
{
    // When start returns false, nothing is captured or flipped here.
    if (!transition::start(launcher, systemAreaVisible_)) return;
    launcher->front2mask();
    launcher->screenFlip();
    engine::Texture* old = transition::snapshot(launcher, "alphamask");
    TKSAlphaMaskSprite* sprite = TKSAlphaMaskSprite::createSprite(pattern_, old, duration_);
    transition::runSprite(launcher, sprite, reverse_ ? "shader/MaskNegative.fsh" : "shader/MaskPositive.fsh", transition::kAlphaMaskTag);
}

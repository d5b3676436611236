/*
 * Covers the old picture with bars: after the same capture steps as the other sprite transitions,
 * a blind sprite and its shader do the drawing.
 */
#include "script/commands/TKSblind.h"

#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/TKSBlindSprite.h"
#include "script/commands/TransitionSupport.h"

void TKSblind::setParam(const rapidjson::Value& params)
{
    time_ = script_params::number(params, "time", 800);
    barSize_ = script_params::number(params, "barSize", 20);
}

void TKSblind::play(ScriptLauncher* launcher)
{
    if (!transition::start(launcher, false)) return;
    launcher->front2mask();
    launcher->screenFlip();
    engine::Texture* old = transition::snapshot(launcher, "TKSblind");
    // The bar size is passed as a share of the screen width: 20 on a width of 800 gives 0.025. A
    // time of 800 gives 0.8 s.
    auto* sprite = TKSBlindSprite::createSprite(old, float(time_ / 1000), float(barSize_ / launcher->getScreenWidth()));
    transition::runSprite(launcher, sprite, "shader/ShaderBlind.fsh", transition::kBlindTag);
}

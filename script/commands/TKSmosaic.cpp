/*
 * Flips to the new pictures, takes a snapshot of them and runs a sprite with the mosaic shader
 * over it.
 */
#include "script/commands/TKSmosaic.h"

#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/TKSBlindSprite.h"
#include "script/commands/TransitionSupport.h"

void TKSmosaic::setParam(const rapidjson::Value& params)
{
    time_ = script_params::number(params, "time", 1000);
    size_ = script_params::number(params, "size", 20);
}

void TKSmosaic::play(ScriptLauncher* launcher)
{
    // A refused start ends the command before the screen is flipped.
    if (!transition::start(launcher, false)) return;
    // The snapshot holds the new pictures: the blocks resolve into them.
    launcher->screenFlip();
    launcher->front2mask();
    engine::Texture* now = transition::snapshot(launcher, "TKSmosaic");
    // Milliseconds become seconds, and the block size becomes a share of the screen width: 20 on a
    // width of 1000 gives 0.02.
    auto* sprite = TKSBlindSprite::createSprite(now, float(time_ / 1000), float(size_ / launcher->getScreenWidth()));
    transition::runSprite(launcher, sprite, "shader/ShaderMosaic.fsh", transition::kMosaicTag);
}

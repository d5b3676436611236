/*
 * Flashes one colour through the mask layer's sprite. play fills the mask, then runs a sequence of
 * fade in, hold and fade out; its last step clears the mask and advances the script. In skip mode,
 * or without a mask, the script goes on at once.
 */
#include "script/commands/TKScolorflush.h"

#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

#include <cmath>

void TKScolorflush::setParam(const rapidjson::Value& params)
{
    preTime_ = script_params::integer(params, "preTime", 350);
    time_ = script_params::integer(params, "time", 150);
    postTime_ = script_params::integer(params, "postTime", 350);
    color_ = script_params::number(params, "color", kWhite);
}

void TKScolorflush::play(ScriptLauncher* launcher)
{
    engine::RenderTexture* mask = launcher->getMaskLayer();
    if (launcher->getSkipMode() || !mask) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    launcher->setState(ScriptLauncher::Busy);
    launcher->getSystemArea()->setVisible(false);
    // The sprite is made transparent before the fill, so the colour comes in through the fade and
    // not at full strength.
    mask->sprite()->setOpacity(0);
    engine::Color4F fill{1, 1, 1, 1};
    // kWhite or a non-finite number keeps the white fill. Otherwise 0xFF8000 splits into 1,
    // 128/255 (about 0.5) and 0.
    if (color_ != kWhite && std::isfinite(color_)) {
        auto rgb = static_cast<uint32_t>(static_cast<int64_t>(color_));
        fill = {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1};
    }
    mask->clear(fill);
    engine::RefPtr<ScriptLauncher> keep(launcher);
    // Zero and negative times become 0 s, so that step takes no time.
    auto ms = [](int t) { return t > 0 ? t / 1000.0f : 0.0f; };
    mask->sprite()->runAction(engine::Sequence::create({engine::FadeIn::create(ms(preTime_)), engine::DelayTime::create(ms(time_)),
                                                        engine::FadeOut::create(ms(postTime_)), engine::CallFunc::create([keep] {
                                                            // The captured reference keeps the launcher alive
                                                            // until the sequence has ended.
                                                            keep->setState(ScriptLauncher::Ready);
                                                            keep->getMaskLayer()->clear({0, 0, 0, 0});
                                                            keep->playNext();
                                                        })}));
}

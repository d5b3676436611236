/*
 * Runs a transition by scaling the mask layer from one size to another. play() marks the launcher
 * Busy, flips the screen and fills the mask, then runs the scale followed by a callback that sets
 * Ready, clears the mask and plays the next step.
 */
#include "script/commands/TKSzoom.h"

#include "engine/RenderTexture.h"
#include "engine/actions/Actions.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/commands/TransitionSupport.h"
#include "script/util/TKSutil.h"

void TKSzoom::setParam(const rapidjson::Value& params)
{
    time_ = script_params::number(params, "time", 300);
    ease_ = script_params::text(params, "ease");
    easeType_ = script_params::text(params, "easeType");
    zoomFrom_ = script_params::number(params, "zoomFrom", 3.0);
    zoomTo_ = script_params::number(params, "zoomTo", 1.0);
}

void TKSzoom::play(ScriptLauncher* launcher)
{
    engine::RenderTexture* mask = launcher->getMaskLayer();
    if (launcher->getSkipMode() || !mask) {
        // transition::skip() leaves the visibility of the system area alone, so it is switched on
        // here.
        launcher->getSystemArea()->setVisible(true);
        transition::skip(launcher);
        return;
    }
    launcher->setState(ScriptLauncher::Busy);
    launcher->screenFlip();
    launcher->front2mask();
    mask->setScale(float(zoomFrom_));
    // time_ is in milliseconds and the action takes seconds: the default 300 becomes 0.3.
    engine::ActionInterval* scale = engine::ScaleTo::create(float(time_ / 1000), float(zoomTo_));
    if (!ease_.empty() && !easeType_.empty()) scale = TKSutil::easingCreater(easeType_, ease_, scale);
    // The callback's copy of this reference keeps the launcher alive until the sequence is
    // released.
    engine::RefPtr<ScriptLauncher> keep(launcher);
    mask->runAction(engine::Sequence::create({scale, engine::CallFunc::create([keep] {
                                                  keep->setState(ScriptLauncher::Ready);
                                                  keep->getMaskLayer()->clear({0, 0, 0, 0});
                                                  keep->playNext();
                                              })}));
}

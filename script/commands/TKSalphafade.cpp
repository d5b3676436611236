/*
 * Fades out the old picture held in the mask layer while the new one already stands on the flipped
 * stage. play either passes straight to transition::skip or sets the launcher Busy and schedules
 * update, which lowers the mask's opacity frame by frame and ends in finish. launcher_ is set only
 * while the fade runs, so update and finish rely on it being non-null.
 */
#include "script/commands/TKSalphafade.h"

#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "script/ScriptParams.h"
#include "script/commands/TransitionSupport.h"

#include <cmath>

void TKSalphafade::setParam(const rapidjson::Value& params)
{
    int time = script_params::integer(params, "time", kNotGiven);
    duration_ = time == kNotGiven ? kDefaultSeconds : time / 1000.0f;
    systemAreaVisible_ = script_params::flag(params, "systemAreaVisible");
}

void TKSalphafade::play(ScriptLauncher* launcher)
{
    if (launcher->getSkipMode() || duration_ <= 0 || !launcher->getMaskLayer()) {
        transition::skip(launcher);
        return;
    }
    launcher_ = launcher;
    launcher->getSystemArea()->setVisible(systemAreaVisible_);
    launcher->setState(ScriptLauncher::Busy);
    launcher->front2mask();
    launcher->screenFlip();
    elapsed_ = 0;
    engine::Scheduler::shared().scheduleUpdateFor(this, 1000);
}

void TKSalphafade::update(float dt)
{
    elapsed_ += dt;
    if (launcher_->getState() != ScriptLauncher::Busy) {
        // Someone else took the flow (the launcher was stopped): leave it alone.
        engine::RefPtr<TKSalphafade> keep(this);
        engine::Scheduler::shared().unscheduleUpdate(this);
        launcher_ = nullptr;
        return;
    }
    if (elapsed_ < duration_ && !launcher_->getSkipMode()) {
        // The test above keeps the quotient above 0 and at most 1, so the result fits a uint8_t.
        // With duration 1 s and 0.25 s elapsed, 0.75 * 255 = 191.25 gives 191.
        launcher_->getMaskLayer()->sprite()->setOpacity(static_cast<uint8_t>(std::floor((duration_ - elapsed_) / duration_ * 255)));
        return;
    }
    finish();
}

void TKSalphafade::finish()
{
    // launcher_ is cleared before playNext, so these locals hold the command and the launcher
    // until the call returns.
    engine::RefPtr<TKSalphafade> keep(this);
    engine::RefPtr<ScriptLauncher> launcher(launcher_);
    engine::Scheduler::shared().unscheduleUpdate(this);
    launcher_ = nullptr;
    launcher->setState(ScriptLauncher::Ready);
    launcher->getMaskLayer()->clear({0, 0, 0, 0});
    launcher->playNext();
}

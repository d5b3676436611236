/*
 * Pauses the script either until something outside this command moves it on, or for a time counted
 * by the scheduler. play() sets the launcher state that stands for the wait, and each update()
 * checks that state first, so a wait ended elsewhere only unschedules itself and does not advance
 * the script twice.
 */
#include "script/commands/TKSwait.h"

#include "engine/Scheduler.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

void TKSwait::setParam(const rapidjson::Value& params)
{
    time_ = script_params::integer(params, "time", kNotGiven);
    force_ = script_params::flag(params, "force");
}

void TKSwait::play(ScriptLauncher* launcher)
{
    launcher_ = launcher;
    if (launcher->getSkipMode()) {
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    if (time_ == kNotGiven) {
        launcher->setState(ScriptLauncher::Ready);
        return;
    }
    launcher->setState(force_ ? ScriptLauncher::Held : ScriptLauncher::TimedWait);
    elapsed_ = 0;
    // Milliseconds to seconds, the unit of dt: 1500 gives 1.5.
    duration_ = time_ / 1000.0f;
    engine::Scheduler::shared().scheduleUpdateFor(this, 1000);
}

void TKSwait::update(float dt)
{
    elapsed_ += dt;
    int state = launcher_->getState();
    if (state != ScriptLauncher::TimedWait && state != ScriptLauncher::Held) {
        engine::Scheduler::shared().unscheduleUpdate(this);
        return;
    }
    if (elapsed_ < duration_) return;
    // Unscheduling may drop the last other reference to this command, and launcher_ is still
    // needed below.
    engine::RefPtr<TKSwait> keep(this);
    engine::Scheduler::shared().unscheduleUpdate(this);
    launcher_->setState(ScriptLauncher::Ready);
    launcher_->playNext();
}

/*
 * Moves the volume of the music or of one effect in a straight line to a new value while the
 * script goes on. play finds the target and the starting volume, and the scheduled update sets
 * each step through apply.
 */
#include "script/commands/TKSsoundfade.h"

#include "engine/Scheduler.h"
#include "engine/audio/AudioEngine.h"
#include "script/ScriptParams.h"
#include "script/ScriptValues.h"

void TKSsoundfade::setParam(const rapidjson::Value& params)
{
    target_ = script_params::text(params, "target");
    volume_ = script_params::number(params, "volume", 0.0);
    time_ = script_params::integer(params, "time", kNotGiven);
}

void TKSsoundfade::apply(float volume)
{
    auto& audio = engine::AudioEngine::shared();
    if (effect_ < 0) audio.setBackgroundMusicVolume(volume);
    else audio.setEffectVolume(static_cast<unsigned>(effect_), volume);
}

void TKSsoundfade::play(ScriptLauncher* launcher)
{
    auto& audio = engine::AudioEngine::shared();
    if (!target_.empty()) {
        to_ = float(volume_) * launcher->seVolume;
        long long id = 0;
        // With no number under the id there is nothing to fade, and the script simply goes on.
        if (!script_values::asInteger(launcher->playingSounds->get(target_), id)) {
            launcher->setState(ScriptLauncher::Ready);
            launcher->playNext();
            return;
        }
        effect_ = id;
    } else {
        to_ = float(volume_) * launcher->bgmVolume;
        // A negative number stands for the music, both in apply and where the starting volume is
        // read.
        effect_ = -1;
    }
    if (launcher->getSkipMode() || time_ <= 0) {
        apply(to_);
        launcher->setState(ScriptLauncher::Ready);
        launcher->playNext();
        return;
    }
    from_ = effect_ < 0 ? audio.backgroundMusicVolume() : audio.effectVolume(static_cast<unsigned>(effect_));
    elapsed_ = 0;
    // Without a given time the fade lasts half a second; a time of 2000 gives 2 seconds.
    duration_ = time_ == kNotGiven ? 0.5f : time_ / 1000.0f;
    engine::Scheduler::shared().scheduleUpdateFor(this, 1000);
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}

void TKSsoundfade::update(float dt)
{
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        // Unscheduling may drop the last reference, and apply still needs the object.
        engine::RefPtr<TKSsoundfade> keep(this);
        engine::Scheduler::shared().unscheduleUpdate(this);
        apply(to_);
        return;
    }
    // From 1.0 to 0.2 in 2 s, the volume after 0.5 s is 1.0 - 0.8 * 0.25 = 0.8.
    apply(from_ - (from_ - to_) * elapsed_ / duration_);
}

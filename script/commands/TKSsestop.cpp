/*
 * Stops effects by the numbers that playingSounds holds under their ids, and removes the entries.
 */
#include "script/commands/TKSsestop.h"

#include "engine/audio/AudioEngine.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/ScriptValues.h"

namespace {

// An id without a usable number, or with the 0 of an effect that did not start, stops nothing.
void stopEffect(ScriptLauncher* launcher, const std::string& id)
{
    long long effect = 0;
    if (script_values::asInteger(launcher->playingSounds->get(id), effect) && effect > 0)
        engine::AudioEngine::shared().stopEffect(static_cast<unsigned>(effect));
}

} // namespace

void TKSsestop::setParam(const rapidjson::Value& params)
{
    id_ = script_params::text(params, "id");
}

void TKSsestop::stopAll(ScriptLauncher* launcher)
{
    // The entries must stay until the loop is over, since stopEffect looks up each number there.
    for (const std::string& id : launcher->playingSounds->keys()) stopEffect(launcher, id);
    launcher->playingSounds->clear();
}

void TKSsestop::play(ScriptLauncher* launcher)
{
    if (!id_.empty()) {
        stopEffect(launcher, id_);
        launcher->playingSounds->remove(id_);
    } else {
        stopAll(launcher);
    }
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}

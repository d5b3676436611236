/*
 * Starts a sound effect and stores its number in the launcher's playingSounds under an id, by
 * which other commands can stop or fade it; the script does not wait for the sound.
 */
#include "script/commands/TKSse.h"

#include "engine/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"
#include "script/util/TKSutil.h"

void TKSse::setParam(const rapidjson::Value& params)
{
    file_ = script_params::text(params, "file");
    volume_ = script_params::number(params, "volume", kNotGiven);
    playCount_ = script_params::integer(params, "playCount", 1);
    id_ = script_params::text(params, "id");
    ambient_ = script_params::flag(params, "ambient");
}

void TKSse::play(ScriptLauncher* launcher)
{
    // The story's own file first, else the name as the file search finds it; names that would
    // leave their folder are not played.
    std::string path = launcher->dataPath(file_);
    if (path.empty() && engine::FileUtils::isConfinedRelativePath(file_)) path = file_;
    // A given volume scales the launcher's: 0.5 at a launcher volume of 0.8 plays at 0.4.
    float volume = volume_ == kNotGiven ? launcher->seVolume : float(volume_) * launcher->seVolume;
    auto& audio = engine::AudioEngine::shared();
    // Stays 0 when there is no path; the entry is stored all the same, and TKSsestop passes over
    // it.
    unsigned effect = 0;
    if (!path.empty()) effect = ambient_ ? audio.playEffect(path, true, volume) : audio.playEffect(path, false, volume, playCount_);
    // A sound without an id still gets an entry, so stopping all sounds reaches it.
    std::string id = id_.empty() ? TKSutil::createId() : id_;
    launcher->playingSounds->setInt(id, static_cast<int>(effect));
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}

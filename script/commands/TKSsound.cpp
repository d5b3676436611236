/*
 * Sets the music volume on each call, but changes the music only when the file differs from the
 * launcher's bgmFile.
 */
#include "script/commands/TKSsound.h"

#include "engine/FileUtils.h"
#include "engine/audio/AudioEngine.h"
#include "script/ScriptLauncher.h"
#include "script/ScriptParams.h"

void TKSsound::setParam(const rapidjson::Value& params)
{
    file_ = script_params::text(params, "file");
    volume_ = script_params::number(params, "volume", kNotGiven);
}

void TKSsound::play(ScriptLauncher* launcher)
{
    auto& audio = engine::AudioEngine::shared();
    float volume = volume_ == kNotGiven ? launcher->bgmVolume : float(volume_) * launcher->bgmVolume;
    audio.setBackgroundMusicVolume(volume);
    if (file_ != launcher->bgmFile) {
        // A name that is not confined or gives no path stops the music.
        std::string path = engine::FileUtils::isConfinedRelativePath(file_) ? engine::FileUtils::shared().fullPathForFilename(file_) : "";
        if (!path.empty()) audio.playBackgroundMusic(path, true);
        else audio.stopBackgroundMusic();
    }
    // The name is stored as the script gave it, not as a path, because the next call compares
    // names.
    launcher->bgmFile = file_;
    launcher->setState(ScriptLauncher::Ready);
    launcher->playNext();
}

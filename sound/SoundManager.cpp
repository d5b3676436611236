/*
 * Passes music and effect requests to the audio engine and remembers the last name of each kind.
 * The music name decides whether playBGM() starts anything, so playBGM() and stopBGM() both keep
 * it up to date.
 */
#include "sound/SoundManager.h"

#include "engine/audio/AudioEngine.h"

SoundManager* SoundManager::sharedObject()
{
    static SoundManager* instance = new SoundManager();
    return instance;
}

void SoundManager::playBGM(const std::string& file)
{
    if (!bgm_.empty() && bgm_ == file) return;
    bgm_ = file;
    auto& audio = engine::AudioEngine::shared();
    audio.setBackgroundMusicVolume(0.5f);
    audio.playBackgroundMusic(file, true);
}

unsigned SoundManager::playSE(const std::string& file)
{
    lastSE_ = file;
    return engine::AudioEngine::shared().playEffect(file, false, 0.7f);
}

void SoundManager::stopSE(unsigned id)
{
    engine::AudioEngine::shared().stopEffect(id);
}

void SoundManager::stopAllSE()
{
    engine::AudioEngine::shared().stopAllEffects();
}

void SoundManager::stopBGM()
{
    // Without this, playBGM() with the same file after a stop would return early and stay silent.
    bgm_.clear();
    engine::AudioEngine::shared().stopBackgroundMusic(true);
}

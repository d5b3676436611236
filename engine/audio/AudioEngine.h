#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Background music and sound effects, main thread only. Sounds are named by full path or by
// a name the file search finds. Effects are addressed by ids that
// only grow: an id whose sound has ended (or was stopped) stays valid as a handle, and every
// call on it does nothing, so a stale id can never reach a later sound on the same channel.
// The device opens on first use; when no sound device opens, the engine falls back to a
// silent device so the program still runs.
class AudioEngine {
public:
    static AudioEngine& shared();

    AudioEngine();
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void playBackgroundMusic(const std::string& path, bool loop);
    // Without releasing, the music stays loaded and the same path plays again without a reload.
    void stopBackgroundMusic(bool releaseData = true);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // True while music plays and is not paused.
    bool isBackgroundMusicPlaying();
    void setBackgroundMusicVolume(float volume);
    float backgroundMusicVolume() const;

    // Returns 0 when the file cannot be loaded or no channel is left. A loop plays until
    // stopped; otherwise the sound plays `playCount` times (at least once).
    unsigned playEffect(const std::string& path, bool loop = false, float volume = 1.0f, int playCount = 1);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // 0 for an id that is not playing.
    float effectVolume(unsigned id);
    void setEffectVolume(unsigned id, float volume);
    // True from play until the sound ends or is stopped (paused sounds count as playing).
    bool isEffectPlaying(unsigned id);
    bool isEffectPaused(unsigned id);
    size_t playingEffectCount();
    // Stops the effects using the file and drops its cached data.
    void unloadEffect(const std::string& path);

    // Name of the audio driver in use ("dummy" for the silent device), empty when closed.
    std::string driverName() const;
    // Stops everything, frees all sound data and closes the device; the next call reopens it.
    // The program calls this before it shuts SDL down.
    void end();

private:
    struct State;
    bool ensureOpen();
    void collectFinished();

    std::unique_ptr<State> state_;
};

} // namespace engine

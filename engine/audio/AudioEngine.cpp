/*
 * Plays one music track and many overlapping sound effects through SDL_mixer, with all bookkeeping
 * in one State object on the main thread. An effect goes from name to resolved path, to a cached
 * chunk, to a free channel, and comes back to the caller as an id. Later calls turn that id back
 * into a channel, after collectFinished has dropped the sounds that ended in the meantime. Playing
 * and the effect calls that collect first open the device on demand, while the music controls and
 * the calls on all effects act only on one already open. end() frees everything and resets the
 * state, so the next use opens the device again.
 */
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"

#include "engine/FileUtils.h"
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

constexpr int kInitialChannels = 16;

// Maps 0..1 onto the mixer's 0..128 steps, rounding to the nearest: 0.5 gives 64, and 0.3 gives 38
// (from 38.4). Values outside the range are clamped first.
int mixerVolume(float volume)
{
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Names go through the file search (the application's sounds, then downloads); a name it
// does not find is tried as given.
std::string resolve(const std::string& name)
{
    if (name.empty())
        return name;
    std::string found = FileUtils::shared().fullPathForFilename(name);
    return found.empty() ? name : found;
}

} // namespace

// The index into `voices` is the mixer channel number, and `channelOfId` is the reverse lookup.
// Both must change together: a voice with a non-zero id has exactly one map entry pointing at its
// channel.
struct AudioEngine::State {
    // What the main thread knows about one mixer channel.
    struct Voice {
        unsigned id = 0; // 0: free
        // The channel's finish count read just before the sound started. Once the device reports
        // another count, the sound has ended.
        uint32_t finishesAtStart = 0;
        float volume = 1.0f;
        // Kept here: SDL_mixer marks a pause with the tick count, which reads as "not paused"
        // during the first millisecond after start-up.
        bool paused = false;
        std::string path;
    };

    // Set by the first attempt whether or not it succeeds, so a failed open is not repeated on
    // every call. Only the reset in end() clears it.
    bool triedOpen = false;
    bool open = false;
    unsigned nextId = 1;
    std::vector<Voice> voices;
    std::unordered_map<unsigned, int> channelOfId;
    std::unordered_map<std::string, Mix_Chunk*> chunks;

    Mix_Music* music = nullptr;
    std::string musicPath;
    float musicVolume = 1.0f;

    int channelOf(unsigned id) const
    {
        auto it = channelOfId.find(id);
        return it == channelOfId.end() ? -1 : it->second;
    }

    void freeVoice(int channel)
    {
        // The map entry goes first, because resetting the voice wipes the id needed to find it.
        channelOfId.erase(voices[static_cast<size_t>(channel)].id);
        voices[static_cast<size_t>(channel)] = Voice{};
    }

    // Takes the first channel that has no voice and is silent in the mixer, and otherwise doubles
    // the channels up to kMaxChannels: with all 16 taken it grows to 32 and returns 16, the first
    // new one. Returns -1 at the limit. Needs an opened device, since doubling starts from the
    // voices that ensureOpen created.
    int freeChannel()
    {
        for (size_t c = 0; c < voices.size(); ++c)
            if (voices[c].id == 0 && !Mix_Playing(static_cast<int>(c)))
                return static_cast<int>(c);
        if (voices.size() >= static_cast<size_t>(audio_device::kMaxChannels))
            return -1;
        size_t old = voices.size();
        size_t grown = std::min(old * 2, static_cast<size_t>(audio_device::kMaxChannels));
        Mix_AllocateChannels(static_cast<int>(grown));
        voices.resize(grown);
        return static_cast<int>(old);
    }

    // The key is the resolved path, so two names that resolve to one file share a chunk. The cache
    // owns the chunk; callers must not free it.
    Mix_Chunk* chunk(const std::string& path)
    {
        auto it = chunks.find(path);
        if (it != chunks.end())
            return it->second;
        Mix_Chunk* loaded = Mix_LoadWAV(path.c_str());
        // Failures are not cached: the file may appear later (downloads).
        if (loaded)
            chunks.emplace(path, loaded);
        return loaded;
    }
};

AudioEngine& AudioEngine::shared()
{
    static AudioEngine instance;
    return instance;
}

AudioEngine::AudioEngine() : state_(std::make_unique<State>()) {}

AudioEngine::~AudioEngine()
{
    // When end() has already run and nothing reopened the device, `open` is false and this makes
    // no mixer call.
    end();
}

bool AudioEngine::ensureOpen()
{
    if (state_->triedOpen)
        return state_->open;
    state_->triedOpen = true;
    state_->open = audio_device::open();
    if (state_->open) {
        // Mixer channels and voices get the same size here, as in freeChannel, because one indexes
        // the other.
        Mix_AllocateChannels(kInitialChannels);
        state_->voices.assign(kInitialChannels, State::Voice{});
        // Applies a music volume that was set while the device was still closed.
        Mix_VolumeMusic(mixerVolume(state_->musicVolume));
    }
    return state_->open;
}

// Frees the voices whose channel has finished since they started. Calls that look up an id run
// this first, so an ended sound's id no longer leads to a channel. It also opens the device if
// needed.
void AudioEngine::collectFinished()
{
    if (!ensureOpen())
        return;
    for (size_t c = 0; c < state_->voices.size(); ++c) {
        const State::Voice& voice = state_->voices[c];
        if (voice.id != 0 && audio_device::finishCount(static_cast<int>(c)) != voice.finishesAtStart)
            state_->freeVoice(static_cast<int>(c));
    }
}

void AudioEngine::playBackgroundMusic(const std::string& name, bool loop)
{
    // Noted before the device is opened or the file loaded, so the request is recorded even when
    // nothing can play. playEffect differs: it notes only sounds that started.
    if (audio_recorder::active()) audio_recorder::note({"music", name, loop, state_->musicVolume, 0, 0});
    if (!ensureOpen())
        return;
    std::string path = resolve(name);
    // The same path reuses the loaded music and starts it again. Another path frees the old music
    // first, so if the new file fails to load, no music remains and the next call tries loading
    // again.
    if (state_->music && state_->musicPath != path) {
        Mix_HaltMusic();
        Mix_FreeMusic(state_->music);
        state_->music = nullptr;
        state_->musicPath.clear();
    }
    if (!state_->music) {
        state_->music = Mix_LoadMUS(path.c_str());
        if (!state_->music)
            return;
        state_->musicPath = path;
    }
    Mix_VolumeMusic(mixerVolume(state_->musicVolume));
    // Music takes the total number of plays, whereas Mix_PlayChannel in playEffect takes the extra
    // repeats.
    Mix_PlayMusic(state_->music, loop ? -1 : 1);
}

void AudioEngine::stopBackgroundMusic(bool releaseData)
{
    if (audio_recorder::active()) audio_recorder::note({"stopMusic", {}, false, 0, 0, 0});
    if (!state_->open)
        return;
    Mix_HaltMusic();
    if (releaseData && state_->music) {
        Mix_FreeMusic(state_->music);
        state_->music = nullptr;
        state_->musicPath.clear();
    }
}

void AudioEngine::pauseBackgroundMusic()
{
    if (state_->open)
        Mix_PauseMusic();
}

void AudioEngine::resumeBackgroundMusic()
{
    if (state_->open)
        Mix_ResumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying()
{
    // Mix_PlayingMusic stays true during a pause, hence the second test.
    return state_->open && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void AudioEngine::setBackgroundMusicVolume(float volume)
{
    state_->musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (audio_recorder::active()) audio_recorder::note({"musicVolume", {}, false, state_->musicVolume, 0, 0});
    if (state_->open)
        Mix_VolumeMusic(mixerVolume(state_->musicVolume));
}

float AudioEngine::backgroundMusicVolume() const
{
    return state_->musicVolume;
}

unsigned AudioEngine::playEffect(const std::string& name, bool loop, float volume, int playCount)
{
    collectFinished();
    if (!state_->open)
        return 0;
    std::string path = resolve(name);
    Mix_Chunk* chunk = state_->chunk(path);
    if (!chunk)
        return 0;
    int channel = state_->freeChannel();
    if (channel < 0)
        return 0;
    State::Voice voice;
    // Read before the sound starts. Read afterwards, a very short sound could already have ended
    // and been counted, and its voice would never be collected.
    voice.finishesAtStart = audio_device::finishCount(channel);
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    voice.path = path;
    // A mixer channel keeps the volume of its previous sound, so it is set before each play.
    Mix_Volume(channel, mixerVolume(voice.volume));
    // The mixer counts repeats after the first play: a playCount of 3 gives 2, and 0 or less is
    // raised to 1 and gives 0.
    int loops = loop ? -1 : std::max(playCount, 1) - 1;
    if (Mix_PlayChannel(channel, chunk, loops) < 0)
        return 0;
    voice.id = state_->nextId++;
    // Zero marks a free voice and a failed play, so the counter skips it when it wraps.
    if (state_->nextId == 0)
        state_->nextId = 1;
    state_->voices[static_cast<size_t>(channel)] = voice;
    state_->channelOfId[voice.id] = channel;
    if (audio_recorder::active()) audio_recorder::note({"effect", name, loop, voice.volume, playCount, voice.id});
    return voice.id;
}

void AudioEngine::stopEffect(unsigned id)
{
    if (audio_recorder::active()) audio_recorder::note({"stopEffect", {}, false, 0, 0, id});
    collectFinished();
    int channel = state_->channelOf(id);
    if (channel < 0)
        return;
    Mix_HaltChannel(channel);
    state_->freeVoice(channel);
}

void AudioEngine::stopAllEffects()
{
    if (!state_->open)
        return;
    Mix_HaltChannel(-1);
    for (size_t c = 0; c < state_->voices.size(); ++c)
        if (state_->voices[c].id != 0)
            state_->freeVoice(static_cast<int>(c));
}

void AudioEngine::pauseAllEffects()
{
    if (!state_->open) return;
    collectFinished();
    // SDL_mixer stores the pause as the tick count, so a pause at tick 0 would not hold.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_Pause(-1);
    for (auto& voice : state_->voices)
        if (voice.id != 0) voice.paused = true;
}

void AudioEngine::resumeAllEffects()
{
    if (!state_->open) return;
    Mix_Resume(-1);
    for (auto& voice : state_->voices) voice.paused = false;
}

float AudioEngine::effectVolume(unsigned id)
{
    collectFinished();
    int channel = state_->channelOf(id);
    // Returns the stored level rather than the mixer's rounded one: 0.3 reads back as 0.3,
    // although the channel is set to 38 of 128.
    return channel < 0 ? 0.0f : state_->voices[static_cast<size_t>(channel)].volume;
}

void AudioEngine::setEffectVolume(unsigned id, float volume)
{
    collectFinished();
    int channel = state_->channelOf(id);
    if (channel < 0)
        return;
    State::Voice& voice = state_->voices[static_cast<size_t>(channel)];
    voice.volume = std::clamp(volume, 0.0f, 1.0f);
    if (audio_recorder::active()) audio_recorder::note({"effectVolume", {}, false, voice.volume, 0, id});
    Mix_Volume(channel, mixerVolume(voice.volume));
}

bool AudioEngine::isEffectPlaying(unsigned id)
{
    collectFinished();
    return state_->channelOf(id) >= 0;
}

bool AudioEngine::isEffectPaused(unsigned id)
{
    collectFinished();
    int channel = state_->channelOf(id);
    return channel >= 0 && state_->voices[static_cast<size_t>(channel)].paused;
}

size_t AudioEngine::playingEffectCount()
{
    collectFinished();
    return state_->channelOfId.size();
}

void AudioEngine::unloadEffect(const std::string& name)
{
    collectFinished();
    // The name is resolved afresh, so it must lead to the same path as when the effect was played.
    std::string path = resolve(name);
    auto it = state_->chunks.find(path);
    // playEffect caches each chunk it plays, so without an entry no voice can be using this path.
    if (it == state_->chunks.end())
        return;
    for (size_t c = 0; c < state_->voices.size(); ++c)
        if (state_->voices[c].id != 0 && state_->voices[c].path == path) {
            // Channels using the chunk are halted before it is freed, since the mixer reads its
            // samples while playing.
            Mix_HaltChannel(static_cast<int>(c));
            state_->freeVoice(static_cast<int>(c));
        }
    Mix_FreeChunk(it->second);
    state_->chunks.erase(it);
}

std::string AudioEngine::driverName() const
{
    return state_->open ? audio_device::driverName() : std::string();
}

void AudioEngine::end()
{
    if (state_->open) {
        // Playback stops before the data is freed, and the device closes last, while the mixer is
        // still there to free chunks and music.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (state_->music)
            Mix_FreeMusic(state_->music);
        for (auto& [path, chunk] : state_->chunks)
            Mix_FreeChunk(chunk);
        audio_device::close();
    }
    // Ids keep growing across a reopen so an old id never names a new sound.
    unsigned nextId = state_->nextId;
    float musicVolume = state_->musicVolume;
    *state_ = State{};
    state_->nextId = nextId;
    state_->musicVolume = musicVolume;
}

} // namespace engine

/*
 * Brings SDL audio and the mixer up and down as one unit and counts finished channels across
 * threads. The mixer's call-back bumps an atomic counter per channel, which finishCount() reads.
 * open() zeroes the counters before it registers the call-back, and close() unregisters it before
 * tearing the mixer down.
 */
#include "engine/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace engine::audio_device {
namespace {

std::array<std::atomic<uint32_t>, kMaxChannels> finishCounters{};
bool opened = false;
bool warnedFallback = false;

void SDLCALL onChannelFinished(int channel)
{
    if (channel >= 0 && channel < kMaxChannels)
        finishCounters[static_cast<size_t>(channel)].fetch_add(1, std::memory_order_release);
}

bool openWithCurrentDriver()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // Subsystem initialisation is reference counted: giving the reference back lets the second
        // attempt initialise audio again under another driver.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

} // namespace

bool open()
{
    if (opened)
        return true;
    // Decoders that are missing only make those files fail to load.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    bool ok = openWithCurrentDriver();
    if (!ok) {
        const char* current = SDL_GetCurrentAudioDriver();
        const char* hinted = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        // If the dummy driver was already asked for or in use, a second attempt would only repeat
        // the first.
        bool alreadyDummy = (hinted && SDL_strcasecmp(hinted, "dummy") == 0)
            || (current && SDL_strcasecmp(current, "dummy") == 0);
        if (!alreadyDummy) {
            if (!warnedFallback) {
                std::fprintf(stderr, "audio: no sound device (%s); continuing without sound\n", SDL_GetError());
                warnedFallback = true;
            }
            // An environment setting would win over a normal hint, so override it.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            ok = openWithCurrentDriver();
        }
    }
    if (!ok) {
        // Undoes Mix_Init, so a failed open() can be tried again from the start.
        Mix_Quit();
        return false;
    }
    // Relaxed order is enough because the call-back is not registered yet. Counts saved before a
    // reopen no longer compare with the new ones.
    for (auto& counter : finishCounters)
        counter.store(0, std::memory_order_relaxed);
    Mix_ChannelFinished(onChannelFinished);
    opened = true;
    return true;
}

void close()
{
    if (!opened)
        return;
    // Comes first because closing the mixer halts its channels, which would otherwise be counted
    // as finishes.
    Mix_ChannelFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened = false;
}

bool isOpen()
{
    return opened;
}

std::string driverName()
{
    if (!opened)
        return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

uint32_t finishCount(int channel)
{
    if (channel < 0 || channel >= kMaxChannels)
        return 0;
    // Acquire pairs with the release increment in the call-back.
    return finishCounters[static_cast<size_t>(channel)].load(std::memory_order_acquire);
}

} // namespace engine::audio_device

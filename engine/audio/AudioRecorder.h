#pragma once

#include <string>
#include <vector>

namespace engine::audio_recorder {

// What the audio engine was asked to do, for tests that check what a player would hear.
// Off by default; costs one flag test per call when off.
struct Call {
    std::string op; // "music", "stopMusic", "musicVolume", "effect", "stopEffect", "effectVolume"
    std::string path;
    bool loop = false;
    float volume = 0;
    int playCount = 0;
    unsigned id = 0;
};

void start();
void stop();
bool active();
const std::vector<Call>& calls();
void clear();
void note(Call call);

} // namespace engine::audio_recorder

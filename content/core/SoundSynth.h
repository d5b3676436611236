#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// What a sound sounds like: a short blip, a chord, a noise burst, a falling tone or a music loop.
struct SoundSpec {
    std::string name;
    std::string kind;   // "blip", "chime", "hit", "fall", "rise", "loop", "noise"
    double pitch = 660; // Hz of the first note
    double seconds = 0.3;
};

// 16-bit mono PCM at 22050 Hz; the same spec always gives the same samples.
std::vector<int16_t> synthesize(const SoundSpec& spec);

std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples, int rate = 22050);

// Encodes with the external `lame` encoder, started with an argument vector (no shell).
// Throws ContentError with a clear message when lame is not installed or fails.
std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& samples, const std::string& workDir, const std::string& tag);

// Path of the lame executable found on PATH, empty when there is none.
std::string findLame();

} // namespace content

/*
 * Turns a short description of a sound into MP3 bytes in three stages. synthesize adds notes or
 * noise into a buffer of doubles and rounds it to 16-bit samples, wavFile puts a RIFF header
 * before them, and encodeMp3 writes the result to a temporary file, runs lame on it and reads the
 * MP3 back. The stages share no state, so the samples can be used without the encoder being
 * installed.
 */
#include "content/core/SoundSynth.h"

#include "content/core/ContentError.h"
#include "content/core/ExternalTool.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace content {

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

// The volume rises in a straight line for at most 10 ms, then decays exponentially. For a length
// of 0.3 s the last value is exp(-4 * 0.29 / 0.3), about 0.02, so a note stops near silence and
// not exactly at it.
double envelope(double t, double length)
{
    double attack = std::min(0.01, length / 4);
    if (t < attack)
        return t / attack;
    return std::exp(-4.0 * (t - attack) / length);
}

// Writes the low byte first, as WAV needs: 16 in 4 bytes becomes 10 00 00 00 in hex. The count may
// be at most 4, because a shift by 32 is undefined.
void put16(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<int16_t> synthesize(const SoundSpec& spec)
{
    size_t count = static_cast<size_t>(spec.seconds * kRate);
    std::vector<double> mixBuffer(count, 0.0);
    // Adds to the mix, so overlapping notes sum up. The end is cut at the buffer; a start past the
    // end leaves the loop without a pass.
    auto note = [&](double start, double length, double freq, double volume, bool square = false) {
        size_t from = static_cast<size_t>(start * kRate);
        size_t to = std::min(count, static_cast<size_t>((start + length) * kRate));
        for (size_t i = from; i < to; ++i) {
            double t = static_cast<double>(i - from) / kRate;
            double phase = std::sin(kTau * freq * t);
            double wave = square ? (phase >= 0 ? 0.6 : -0.6) : phase;
            mixBuffer[i] += volume * envelope(t, length) * wave;
        }
    };
    const std::string& k = spec.kind;
    double f = spec.pitch;
    if (k == "chime") {
        note(0, spec.seconds, f, 0.4);
        note(0.06, spec.seconds - 0.06, f * 1.26, 0.3);
        note(0.12, spec.seconds - 0.12, f * 1.5, 0.3);
    } else if (k == "fall" || k == "rise") {
        size_t steps = 6;
        for (size_t s = 0; s < steps; ++s) {
            double ratio = std::pow(k == "fall" ? 0.85 : 1.18, static_cast<double>(s));
            // Each step lasts 1.5 times its slot, so it rings on under the next one. At 0.3 s the
            // steps start 0.05 s apart and last 0.075 s; from 660 Hz a fall ends near 293 Hz and a
            // rise near 1510 Hz.
            note(spec.seconds * s / steps, spec.seconds / steps * 1.5, f * ratio, 0.45, true);
        }
    } else if (k == "hit" || k == "noise") {
        // Noise from a fixed linear congruential sequence keeps the bytes reproducible.
        uint32_t seed = 12345;
        for (size_t i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            double t = static_cast<double>(i) / kRate;
            // The 15 bits taken give 0 to 32767, which this maps to -1 up to just below 1.
            double noise = ((seed >> 16) & 0x7fff) / 16384.0 - 1.0;
            mixBuffer[i] += 0.5 * envelope(t, spec.seconds) * noise;
        }
        if (k == "hit")
            note(0, spec.seconds, f, 0.5);
    } else if (k == "loop") {
        // Four bars of a simple progression; the loop ends where it started (silence at both ends).
        const double chords[4][3] = {{1.0, 1.26, 1.5}, {0.84, 1.06, 1.26}, {0.89, 1.12, 1.33}, {0.75, 0.94, 1.12}};
        double bar = spec.seconds / 4;
        for (int b = 0; b < 4; ++b) {
            // n % 3 walks through the chord again and again, and the second half of the bar plays
            // an octave higher. In an 8 s loop a bar is 2 s, with a note every 0.25 s.
            for (int n = 0; n < 8; ++n)
                note(b * bar + n * bar / 8, bar / 8 * 0.9, f * chords[b][n % 3] * (n >= 4 ? 2 : 1), 0.18);
            note(b * bar, bar, f * chords[b][0] / 2, 0.25);
        }
    } else { // blip
        // Any kind not matched above ends up here.
        note(0, spec.seconds, f, 0.5, true);
        note(spec.seconds * 0.3, spec.seconds * 0.7, f * 1.5, 0.3, true);
    }
    std::vector<int16_t> out(count);
    // Summed notes can pass 1, so the clamp must come before the cast; 28000 then stays inside the
    // 16-bit range.
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(std::lround(std::clamp(mixBuffer[i], -1.0, 1.0) * 28000));
    return out;
}

std::vector<uint8_t> wavFile(const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> out;
    uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The size counts everything after these first 8 bytes: 36 bytes of remaining header plus the
    // samples. 100 samples give 200 data bytes and 236 here.
    put16(out, 36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put16(out, 16, 4);
    put16(out, 1, 2); // PCM
    put16(out, 1, 2); // mono
    put16(out, static_cast<uint32_t>(rate), 4);
    put16(out, static_cast<uint32_t>(rate * 2), 4);
    put16(out, 2, 2);
    put16(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put16(out, data, 4);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s), 2);
    return out;
}


// The encoder is looked up first, so a missing one fails before a file is written. Both temporary
// names come from the tag, so calls that run at once in one directory need different tags.
std::vector<uint8_t> encodeMp3(const std::vector<int16_t>& samples, const std::string& workDir, const std::string& tag)
{
    const std::string lame = findProgram("lame");
    if (lame.empty())
        throw ContentError("the MP3 encoder \"lame\" is not installed (install the Debian package lame)");
    namespace fs = std::filesystem;
    fs::path wav = fs::path(workDir) / (tag + ".wav");
    fs::path mp3 = fs::path(workDir) / (tag + ".mp3");
    {
        // The inner block closes the stream, which flushes the file before lame opens it.
        std::vector<uint8_t> bytes = wavFile(samples);
        std::ofstream out(wav, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw ContentError("cannot write " + wav.string());
    }
    try {
        runProgram(lame, {lame, "--quiet", "-b", "64", "-m", "m", "--noreplaygain", wav.string(), mp3.string()}, "encoding " + tag);
    } catch (...) {
        fs::remove(wav);
        throw;
    }
    fs::remove(wav);
    std::ifstream in(mp3, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(mp3);
    // A missing MP3 lands here too: a stream that did not open yields no bytes.
    if (bytes.empty())
        throw ContentError("lame wrote nothing for " + tag);
    return bytes;
}

} // namespace content

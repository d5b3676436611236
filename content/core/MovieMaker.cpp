/*
 * Draws a sunrise frame by frame, synthesizes a chord of the same length, and has ffmpeg join both
 * into an MP4 whose bytes are returned. Picture and sound pass through temporary files in the work
 * folder, which must be complete before ffmpeg starts and are removed afterwards. Frames depend
 * just on the spec and their index, which keeps the input to the encoder repeatable.
 */
#include "content/core/MovieMaker.h"

#include "content/core/Canvas.h"
#include "content/core/ContentError.h"
#include "content/core/ExternalTool.h"
#include "content/core/SoundSynth.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace content {
namespace {

Canvas frame(const MovieSpec& spec, int index, int count)
{
    // Progress from 0 on the first frame to 1 on the last: frame 22 of 45 gives 22 / 44 = 0.5. A
    // single frame would divide by zero, so it shows the end state.
    float t = count > 1 ? float(index) / float(count - 1) : 1.0f;
    float w = float(spec.width), h = float(spec.height);
    Canvas c(spec.width, spec.height);
    Rgba skyTop = mix({20, 30, 90, 255}, {90, 160, 235, 255}, t);
    Rgba skyLow = mix({120, 60, 90, 255}, {250, 200, 140, 255}, t);
    c.fillRoundRect(0, 0, w, h, 0, Canvas::vertical(0, h * 0.7f, skyTop, skyLow));
    // The sun climbs from behind the field.
    float sunY = h * (0.85f - 0.55f * t);
    c.fillCircle(w * 0.5f, sunY, h * 0.14f, Canvas::solid({255, 230, 120, 255}));
    // Painted after the sun so that the field hides it at first: the sun's centre starts at 0.85
    // of the height, below the field's edge at 0.7, and ends at 0.3.
    c.fillRoundRect(0, h * 0.7f, w, h * 0.3f, 0, Canvas::vertical(h * 0.7f, h, {60, 170, 70, 255}, {30, 110, 40, 255}));
    return c;
}

std::vector<int16_t> chord(double seconds)
{
    const int rate = 22050;
    size_t n = size_t(seconds * rate);
    std::vector<int16_t> samples(n);
    for (size_t i = 0; i < n; ++i) {
        double s = double(i) / rate;
        // Rises over the first 0.3 seconds and falls over the last 0.5, which avoids clicks at
        // both ends; at 0.15 seconds the factor is 0.5.
        double fade = std::min(1.0, std::min(s / 0.3, (seconds - s) / 0.5));
        double v = std::sin(2 * M_PI * 262 * s) + 0.8 * std::sin(2 * M_PI * 330 * s) + 0.6 * std::sin(2 * M_PI * 392 * s);
        // The three sines add up to at most 1 + 0.8 + 0.6 = 2.4, so dividing by that keeps samples
        // within 9000 and inside int16_t.
        samples[i] = int16_t(v / 2.4 * 9000 * std::max(0.0, fade));
    }
    return samples;
}

} // namespace

// The temporary files are named after `tag`, so calls that share a work folder at the same time
// need different tags.
std::vector<uint8_t> encodeMovie(const MovieSpec& spec, const std::string& workDir, const std::string& tag)
{
    const std::string ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.empty())
        throw ContentError("the movie encoder \"ffmpeg\" is not installed (install the Debian package ffmpeg)");
    namespace fs = std::filesystem;
    fs::path raw = fs::path(workDir) / (tag + ".rgb");
    fs::path wav = fs::path(workDir) / (tag + ".wav");
    fs::path mp4 = fs::path(workDir) / (tag + ".mp4");
    int count = std::max(1, int(std::lround(spec.seconds * spec.fps)));
    {
        // The enclosing block closes this stream, and so flushes the last frames, before ffmpeg
        // reads the file.
        std::ofstream out(raw, std::ios::binary);
        for (int i = 0; i < count; ++i) {
            Canvas c = frame(spec, i, count);
            const std::vector<uint8_t>& rgba = c.pixels();
            std::vector<char> rgb;
            // Alpha is dropped because rgb24 takes three bytes per pixel: 480 by 320 makes 460800
            // bytes a frame.
            rgb.reserve(rgba.size() / 4 * 3);
            for (size_t p = 0; p < rgba.size(); p += 4) {
                rgb.push_back(char(rgba[p]));
                rgb.push_back(char(rgba[p + 1]));
                rgb.push_back(char(rgba[p + 2]));
            }
            out.write(rgb.data(), std::streamsize(rgb.size()));
        }
        std::vector<uint8_t> sound = wavFile(chord(spec.seconds));
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(sound.data()), std::streamsize(sound.size()));
        if (!out)
            throw ContentError("cannot write " + raw.string());
    }
    std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
    try {
        // Raw video has no header, so pixel format, size and rate must stand before its "-i". One
        // thread, the bitexact flags and dropped metadata keep the output repeatable.
        runProgram(ffmpeg,
                   {ffmpeg, "-nostdin", "-loglevel", "error", "-y", "-threads", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-r",
                    std::to_string(spec.fps), "-i", raw.string(), "-i", wav.string(), "-map", "0:v", "-map", "1:a", "-c:v", "mpeg4",
                    "-q:v", "4", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k", "-shortest", "-map_metadata", "-1",
                    "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-threads", "1", mp4.string()},
                   "encoding " + spec.name);
    } catch (...) {
        // The inputs are removed on failure too, before the error goes on to the caller.
        fs::remove(raw);
        fs::remove(wav);
        throw;
    }
    fs::remove(raw);
    fs::remove(wav);
    std::ifstream in(mp4, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(mp4);
    if (bytes.empty())
        throw ContentError("ffmpeg wrote nothing for " + spec.name);
    return bytes;
}

} // namespace content

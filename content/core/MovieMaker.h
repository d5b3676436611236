#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// A short opening movie: a sun rising over a green field under a sky that brightens, with a
// soft chord. The same spec always gives the same bytes.
struct MovieSpec {
    std::string name;
    double seconds = 3;
    int width = 480;
    int height = 320;
    int fps = 15;
};

// Frames and sound drawn here, encoded to MP4 (MPEG-4 part 2 video, AAC sound) by Debian's
// ffmpeg through an argument vector, single-threaded and bit-exact.
std::vector<uint8_t> encodeMovie(const MovieSpec& spec, const std::string& workDir, const std::string& tag);

} // namespace content

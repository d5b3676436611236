#pragma once

#include <string>
#include <vector>

namespace content {

// Where a drawn picture goes: a frame of an atlas (also written as an application file, so
// lookups by file name find it too), an application file only, or a file of the "GDT" set.
enum class Placement { Frame, AppFile, SetFile, FrameAndSetFile };

struct PictureEntry {
    Placement placement = Placement::Frame;
    std::string atlas; // for frames
    std::string set = "GDT"; // the content set of set files
    std::string name;
    int width = 0;
    int height = 0;
    std::string style;
    std::string caption;
};

struct Manifest {
    std::vector<PictureEntry> pictures;
    std::vector<std::string> atlases; // in order of first mention
};

// Line format: "@atlas NAME" switches the atlas of the frames that follow;
// "<frame|file|gdt|frame+gdt> NAME WxH STYLE [caption...]"; "#" starts a comment line.
Manifest parseManifest(const std::string& text, const std::string& sourceName);

} // namespace content

#pragma once

#include "engine/render/Image.h"

#include <filesystem>
#include <fstream>
#include <string>

// A small generated figure: a body with an arm holding a weapon, written as skeleton JSON,
// a text atlas and its page picture. Page regions are solid colours so draws can be checked
// by pixel: body red over yellow (to show which way up it lands), weapon green, the "red"
// skin's body blue.
namespace spine_fixture {

inline const char* kSkeletonJson = R"({
"skeleton": { "spine": "3.8.99", "width": 100, "height": 100 },
"bones": [
  { "name": "root" },
  { "name": "body", "parent": "root", "y": 20 },
  { "name": "arm", "parent": "body", "x": 10, "y": 10 }
],
"slots": [
  { "name": "body", "bone": "body", "attachment": "body" },
  { "name": "weapon", "bone": "arm", "attachment": "weapon" }
],
"skins": [
  { "name": "default", "attachments": {
      "body": { "body": { "width": 16, "height": 32 } },
      "weapon": { "weapon": { "x": 10, "width": 20, "height": 8 } } } },
  { "name": "red", "attachments": {
      "body": { "body": { "path": "body_red", "width": 16, "height": 32 } } } }
],
"events": { "hit": { "int": 7 }, "step": {} },
"animations": {
  "idle": { "bones": { "arm": { "rotate": [ { "angle": 0 }, { "time": 0.5, "angle": 30 }, { "time": 1, "angle": 0 } ] } } },
  "attack": {
    "bones": { "arm": { "rotate": [ { "angle": 0 }, { "time": 0.5, "angle": 90 } ] } },
    "events": [ { "time": 0.25, "name": "hit" } ]
  },
  "pose_a": { "bones": { "arm": { "rotate": [ { "angle": 0 } ] }, "body": { "rotate": [ { "angle": 40 } ] } } },
  "pose_b": { "bones": { "arm": { "rotate": [ { "angle": 60 } ] } } },
  "eased": { "bones": { "arm": { "rotate": [ { "angle": 0, "curve": 0.5, "c2": 0, "c3": 0.5, "c4": 1 }, { "time": 1, "angle": 100 } ] } } },
  "stepped": { "bones": { "arm": { "rotate": [ { "angle": 0, "curve": "stepped" }, { "time": 1, "angle": 100 } ] } } },
  "fade": {
    "slots": { "body": { "color": [ { "color": "ffffffff" }, { "time": 1, "color": "ffffff00" } ] },
               "weapon": { "attachment": [ { "time": 0.5, "name": null } ] } },
    "drawOrder": [ { "time": 0.5, "offsets": [ { "slot": "body", "offset": 1 } ] } ]
  },
  "walk": {
    "bones": { "root": { "translate": [ { "x": 0 }, { "time": 1, "x": 10, "y": 4 } ] } },
    "events": [ { "time": 0, "name": "step" }, { "time": 0.5, "name": "step" } ]
  },
  "win": { "bones": { "body": { "scale": [ { "x": 2, "y": 2 } ] } } }
}
})";

inline const char* kAtlas = R"(
fixture.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
body
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
weapon
  rotate: false
  xy: 16, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
body_red
  rotate: false
  xy: 32, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

// The same page with the body stored turned a quarter counter-clockwise (its top on the left).
inline const char* kTurnedAtlas = R"(
fixture.png
size: 64,64
body
  rotate: true
  xy: 0, 16
  size: 16, 16
weapon
  xy: 16, 0
  size: 16, 16
)";

inline engine::Image* pageImage()
{
    engine::Image* image = engine::Image::createWithPixels(64, 64, std::vector<uint8_t>(64 * 64 * 4, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            image->setRgbaAt(x, y, x >= 32 ? engine::rgba(0, 0, 255)
                                   : x >= 16 ? engine::rgba(0, 255, 0)
                                   : y < 8   ? engine::rgba(255, 0, 0)
                                             : engine::rgba(255, 255, 0));
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 16; ++x) image->setRgbaAt(x, y, x < 8 ? engine::rgba(255, 0, 0) : engine::rgba(255, 255, 0));
    return image;
}

// Writes the files into a fresh directory and returns it (with a trailing slash).
inline std::string writeFiles(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gdt_spine_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fixture.json") << kSkeletonJson;
    std::ofstream(dir / "fixture.atlas") << kAtlas;
    std::ofstream(dir / "turned.atlas") << kTurnedAtlas;
    pageImage()->saveToFile((dir / "fixture.png").string());
    return dir.string() + "/";
}

} // namespace spine_fixture

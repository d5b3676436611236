#pragma once

#include "content/core/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace content {

class TextPainter;

enum class FigureKind {
    Character, // battle, line-up and story figures: idle, run, win, damege, dead, attacks, a "weapon" slot
    Enemy,     // the same animations, a heavier build
    Home,      // home page figures: "body_normal"
    Small,     // the lottery mascot: "idle" and "win"
    Effect,    // one-shot effects: "effect"
    Accessory, // worn over a character: "idle"
};

struct FigureSpec {
    std::string name;
    FigureKind kind = FigureKind::Character;
    Rgba body{80, 120, 200, 255};
    Rgba accent{240, 200, 80, 255};
    std::vector<std::string> attackAnimations; // each gets exactly one "hit" event
    std::vector<std::string> skins;            // besides "default" and "normal": tinted variants
};

struct FigureFiles {
    std::string skeletonJson; // name.json
    std::string atlasText;    // name.atlas
    std::vector<uint8_t> pagePng; // name.png, the atlas page
};

FigureFiles buildFigure(const FigureSpec& spec);

// The animations a figure of `kind` carries (for tests and the content check).
std::vector<std::string> figureAnimations(const FigureSpec& spec);

} // namespace content

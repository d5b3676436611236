#pragma once

#include "content/core/Canvas.h"
#include "content/core/TextPainter.h"

#include <string>
#include <string_view>

namespace content {

// Pictures of the battle screen by style word: "word" (a feedback word drawn as bold lettering
// with no plate; ".gold", ".red", ".blue", ".grey" pick the colour), "wave" (the wave title band,
// leaving the two places the game puts the wave digits clear), "burst" (a burst of light around
// the caption, the order of a fired skill), "sight" (the target mark), "plate" (a plain dark
// plate the game draws bars or counters on), "chest" (the drop icon) and "diagram" (the attribute
// advantage cycle). False for other styles.
bool paintBattlePicture(Canvas& c, TextPainter& text, std::string_view kind, const std::string& style,
                        const std::string& caption);

} // namespace content

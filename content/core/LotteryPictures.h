#pragma once

#include "content/core/Canvas.h"
#include "content/core/TextPainter.h"

#include <string>
#include <string_view>

namespace content {

// The lottery's own pictures: jail doors, padlocks, searchlights, light bursts, stars, arrows,
// cost plates and banners. False when `kind` is none of them.
bool paintLotteryPicture(Canvas& c, TextPainter& text, std::string_view kind, const std::string& name,
                         const std::string& style, const std::string& caption);

} // namespace content

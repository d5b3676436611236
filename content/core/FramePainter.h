#pragma once

#include "content/core/Canvas.h"
#include "content/core/TextPainter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace content {

uint32_t nameHash(std::string_view text);

// Draws one placeholder picture by its style word: "button", "panel", "title", "icon", "digit.gold", ...
// A style suffix ".selected" or ".disabled" gives the pressed or greyed variant.
Canvas paintPicture(TextPainter& text, const std::string& name, int width, int height, const std::string& style,
                    const std::string& caption);

} // namespace content

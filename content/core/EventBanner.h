#pragma once

#include "content/core/Canvas.h"
#include "content/core/TextPainter.h"

#include <string>

namespace content {

// An event banner ("banner.event.raid" / "banner.event.ranking"): the event's name across the
// middle and the captions of the numbers the event page writes over it (found bosses, points,
// rank, ranking value), placed where the page puts them; the lower band stays clear for its buttons.
void paintEventBanner(Canvas& c, TextPainter& text, const std::string& style, const std::string& caption);

} // namespace content

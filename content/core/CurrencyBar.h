#pragma once

#include "content/core/Canvas.h"

namespace content {

// The home screen's currency bar: a dark strip with a key, a ring and a rainbow ring icon,
// each just left of where its right-aligned count is drawn (x 120, 260 and 400 of the
// screen, 12 units a digit, up to seven digits). The bar is meant to sit at the screen's left
// edge, so its x equals the screen's.
void paintCurrencyBar(Canvas& c);

} // namespace content

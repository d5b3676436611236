#pragma once

#include "content/core/Canvas.h"

#include <string>

namespace content {

// Backgrounds of places, chosen by a word in the picture name ("castle", "field", "room",
// "forest", "night", "town", "sky"); drawn, never captioned, since the stage shows them whole.
// False when the name names no place.
bool paintScene(Canvas& c, const std::string& name);

} // namespace content

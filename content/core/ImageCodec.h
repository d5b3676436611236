#pragma once

#include "content/core/Canvas.h"

#include <cstdint>
#include <vector>

namespace content {

std::vector<uint8_t> encodePng(const Canvas& canvas);
// JPEG has no alpha: the picture is flattened onto black first.
std::vector<uint8_t> encodeJpg(const Canvas& canvas, int quality = 85);

} // namespace content

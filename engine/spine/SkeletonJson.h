#pragma once

#include "engine/spine/SkeletonData.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine::spine {

// Reads a skeleton file in the JSON export format (version 3.8; older skin maps and curve
// arrays are read too). `scale` multiplies every length and position. None, with a reason in
// `error`, when the text is not a skeleton; timelines naming unknown bones or slots and
// attachments whose indices do not fit are left out rather than trusted.
std::shared_ptr<SkeletonData> loadSkeletonJson(std::string_view json, std::string* error = nullptr, float scale = 1);

} // namespace engine::spine

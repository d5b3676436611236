#pragma once

#include "engine/Node.h"

#include <string>

namespace testsupport {

// The characters of the visible frames named prefix + one character + ".png" under `root`, read
// left to right in scene coordinates ("12s40" for a level plate); empty when there are none.
// Numbers drawn as digit pictures read this way, as the player reads them.
std::string readFrames(const engine::Node& root, const std::string& prefix);

} // namespace testsupport

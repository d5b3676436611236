#pragma once

#include "engine/Geometry.h"

#include <string>

namespace engine {
class Node;
}

// Pieces the boss plates and the boss result draw.
namespace bossparts {

// Digit pictures of `format` ("boss_num_%c.png") right-aligned at `at`.
void digits(engine::Node* parent, int number, const char* format, engine::Vec2 at, int spacing, float scale = 1);
// The finished-boss marks: the pulsing reward mark when a reward waits, else the clear stamp at `clearAt`.
void finishedMark(engine::Node* plate, bool rewardWaits, engine::Vec2 clearAt);

} // namespace bossparts

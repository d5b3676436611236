#pragma once

#include "engine/Geometry.h"

namespace engine {

// Mouse-wheel turns reach the game as a notification of this name whose object is a
// Dictionary with "x", "y" (the pointer, design units) and "dy" (notches, positive = up).
constexpr const char* kWheelNotification = "engine.wheel";

void postWheel(Vec2 at, float dy);
// Reads a posted object; false when it is not a wheel turn.
bool readWheel(const class Ref* object, Vec2& at, float& dy);

} // namespace engine

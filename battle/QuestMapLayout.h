#pragma once

#include "engine/Geometry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The arithmetic of the quest map, apart from its nodes: where a block stands, how large the
// plane grows, how two blocks are linked, the clear percentage, the trap clock and the
// tutorial the page shows first.
namespace QuestMapLayout {

constexpr float kColumn = 200;
constexpr float kRow = 90;
constexpr int64_t kTrapCoolDown = 1800;
// x of the clock frames for the characters 0..4 of "MMcSS".
constexpr float kTrapClockX[5] = {70, 87, 100, 113, 130};
constexpr float kTrapClockY = 21;

engine::Vec2 blockPosition(int x, int y);
// The plane's content size once a block at (x, y) is on it.
engine::Size grownPlane(engine::Size plane, int x, int y);
// The plane position that puts `spot` at the centre of the window.
engine::Vec2 centredOn(engine::Vec2 spot, engine::Size window);
// One segment on the same height, else three through the middle x.
std::vector<std::pair<engine::Vec2, engine::Vec2>> linkSegments(engine::Vec2 from, engine::Vec2 to);
// ⌊cleared ÷ total × 100⌋; 0 when nothing counts.
int clearPercent(int64_t cleared, int64_t total);
// Seconds until a trap can be used again; negative once it can.
int64_t trapRemaining(int64_t lastUseTrap, int64_t now);
// "MMcSS" for the clock ("c" stands for the colon frame); empty when the trap is free.
std::string trapClockText(int64_t remaining);
// The window's rectangle in the plane's space, from the plane's transform to the window.
engine::Rect windowOnPlane(const engine::Transform& planeToWindow, engine::Size window);
// Whether `bounds`, grown by `margin` on every side, reaches into `area`.
bool reaches(const engine::Rect& bounds, float margin, const engine::Rect& area);
// The tutorial the map page shows when it appears.
std::string pageTutorial(int ring, int key, bool brasClear);

} // namespace QuestMapLayout

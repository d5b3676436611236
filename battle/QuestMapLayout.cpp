/*
 * Pure calculations on grid cells, rectangles, counts and seconds; nothing here keeps state, so
 * the functions can be called in any order.
 */
#include "battle/QuestMapLayout.h"
#include <cstdio>
#include <cstdlib>

using namespace engine;

namespace QuestMapLayout {

Vec2 blockPosition(int x, int y)
{
    return {static_cast<float>(x) * kColumn + kColumn, static_cast<float>(y) * kRow};
}

Size grownPlane(Size plane, int x, int y)
{
    const float width = static_cast<float>(x) * kColumn + 2 * kColumn;
    // Rows may lie on either side of zero, so the height grows by the distance in both directions:
    // y = -3 and y = 3 both need 2 * (270 + 200) = 940.
    const float height = 2 * (std::abs(static_cast<float>(y) * kRow) + 200);
    return {std::max(plane.width, width), std::max(plane.height, height)};
}

Vec2 centredOn(Vec2 spot, Size window)
{
    return {-(spot.x - window.width / 2), window.height / 2 - spot.y};
}

std::vector<std::pair<Vec2, Vec2>> linkSegments(Vec2 from, Vec2 to)
{
    if (from.y == to.y) return {{from, to}};
    // From (200, 0) to (400, 90) the line turns at x = 300: across, up, across.
    const float middle = (from.x + to.x) / 2;
    const Vec2 a{middle, from.y};
    const Vec2 b{middle, to.y};
    return {{from, a}, {a, b}, {b, to}};
}

int clearPercent(int64_t cleared, int64_t total)
{
    if (total <= 0 || cleared <= 0) return 0;
    // Multiplying before dividing keeps the fraction: 7 of 9 gives 700 / 9 = 77, while 7 / 9 alone
    // would be 0.
    return static_cast<int>(std::min<int64_t>(cleared, total) * 100 / total);
}

int64_t trapRemaining(int64_t lastUseTrap, int64_t now) { return lastUseTrap + kTrapCoolDown - now; }

std::string trapClockText(int64_t remaining)
{
    if (remaining < 0) return {};
    char text[16];
    // 754 seconds become "12c34"; exactly 0 still gives "00c00".
    std::snprintf(text, sizeof text, "%02dc%02d", static_cast<int>(remaining / 60 % 60), static_cast<int>(remaining % 60));
    return text;
}

std::string pageTutorial(int ring, int key, bool brasClear)
{
    if (ring >= 11) return "ringTraining";
    return key > 50 && brasClear ? "toWeapon" : "firstStory";
}

} // namespace QuestMapLayout

namespace QuestMapLayout {

engine::Rect windowOnPlane(const engine::Transform& planeToWindow, engine::Size window)
{
    return planeToWindow.inverse().applyToRect({0, 0, window.width, window.height});
}

bool reaches(const engine::Rect& bounds, float margin, const engine::Rect& area)
{
    // Edges that merely touch count as reaching.
    return bounds.maxX() + margin >= area.minX() && bounds.minX() - margin <= area.maxX() &&
           bounds.maxY() + margin >= area.minY() && bounds.minY() - margin <= area.maxY();
}

} // namespace QuestMapLayout

/*
 * Packs a wheel turn into a dictionary, posts it, and unpacks it for receivers; both functions
 * must use the same keys.
 */
#include "engine/WheelEvents.h"

#include "engine/Dictionary.h"
#include "engine/NotificationCenter.h"

namespace engine {

void postWheel(Vec2 at, float dy)
{
    RefPtr<Dictionary> turn(Dictionary::create());
    turn->setDouble("x", at.x);
    turn->setDouble("y", at.y);
    turn->setDouble("dy", dy);
    NotificationCenter::shared().post(kWheelNotification, turn.get());
}

bool readWheel(const Ref* object, Vec2& at, float& dy)
{
    auto* turn = dynamic_cast<const Dictionary*>(object);
    // "dy" alone marks a wheel turn; on false, `at` and `dy` stay unchanged.
    if (!turn || !turn->has("dy")) return false;
    at = {static_cast<float>(turn->getNumber("x")), static_cast<float>(turn->getNumber("y"))};
    dy = static_cast<float>(turn->getNumber("dy"));
    return true;
}

} // namespace engine

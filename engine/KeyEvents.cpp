/*
 * Packs a key name and its pressed state into a Dictionary, posts it, and unpacks it again on the
 * receiving side. Both functions must agree on the entries "key" and "down".
 */
#include "engine/KeyEvents.h"

#include "engine/Dictionary.h"
#include "engine/NotificationCenter.h"

namespace engine {

void postKey(const std::string& key, bool down)
{
    RefPtr<Dictionary> event(Dictionary::create());
    event->setString("key", key);
    event->setBool("down", down);
    NotificationCenter::shared().post(kKeyNotification, event.get());
}

bool readKey(const Ref* object, std::string& key, bool& down)
{
    auto* event = dynamic_cast<const Dictionary*>(object);
    // key and down are left untouched when the object is refused.
    if (!event || !event->has("key")) return false;
    key = event->getString("key");
    down = event->getBool("down");
    return true;
}

} // namespace engine

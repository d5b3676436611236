#include "engine/NotificationCenter.h"

#include <algorithm>

namespace engine {

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter centre;
    return centre;
}

void NotificationCenter::addObserver(Ref* target, Handler handler, const std::string& name)
{
    if (!handler) return;
    // Replacing would let an observer registered in a handler hear the post in progress,
    // so the old entry is retired and a fresh one appended.
    removeObserver(target, name);
    observers_.push_back(std::make_shared<Observer>(Observer{target, name, std::move(handler)}));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name)
{
    std::erase_if(observers_, [&](const std::shared_ptr<Observer>& o) {
        if (o->target != target || o->name != name) return false;
        o->removed = true;
        return true;
    });
}

void NotificationCenter::removeAllObservers(Ref* target)
{
    std::erase_if(observers_, [&](const std::shared_ptr<Observer>& o) {
        if (o->target != target) return false;
        o->removed = true;
        return true;
    });
}

void NotificationCenter::post(const std::string& name, Ref* object)
{
    RefPtr<Ref> keepObject(object);
    std::vector<std::shared_ptr<Observer>> snapshot;
    for (const auto& o : observers_)
        if (o->name == name) snapshot.push_back(o);
    for (const auto& o : snapshot) {
        if (o->removed) continue;
        // The snapshot keeps the callable alive when the handler removes its own entry.
        o->handler(object);
    }
}

size_t NotificationCenter::observerCount(const std::string& name) const
{
    return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(),
                                             [&](const auto& o) { return o->name == name; }));
}

bool NotificationCenter::hasObserver(const Ref* target, const std::string& name) const
{
    return std::any_of(observers_.begin(), observers_.end(),
                       [&](const auto& o) { return o->target == target && o->name == name && !o->removed; });
}

void NotificationCenter::clear()
{
    for (auto& o : observers_) o->removed = true;
    observers_.clear();
}

} // namespace engine

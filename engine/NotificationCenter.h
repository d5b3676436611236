#pragma once

#include "engine/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Program-wide named notifications, on the main thread only. A post reaches every observer
// registered when it starts; observers removed during the post are skipped, and observers
// added during it first hear the next post. Targets are not retained: a target removes its
// observations before it goes.
class NotificationCenter {
public:
    using Handler = std::function<void(Ref*)>;

    static NotificationCenter& shared();

    // A second registration of the same target and name replaces the handler.
    void addObserver(Ref* target, Handler handler, const std::string& name);
    void removeObserver(Ref* target, const std::string& name);
    void removeAllObservers(Ref* target);
    void post(const std::string& name, Ref* object = nullptr);

    size_t observerCount(const std::string& name) const;
    bool hasObserver(const Ref* target, const std::string& name) const;
    // Forgets every observer (tests start from a clean centre).
    void clear();

private:
    struct Observer {
        Ref* target;
        std::string name;
        Handler handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Observer>> observers_;
};

} // namespace engine

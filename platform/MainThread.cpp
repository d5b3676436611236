#include "platform/MainThread.h"

#include "engine/Scheduler.h"

#include <string>

namespace main_thread {
namespace {

struct Anchor : engine::Ref {};

engine::Ref* anchor()
{
    // Never released: it owns the platform's scheduled entries for the whole process.
    static Anchor* instance = new Anchor;
    return instance;
}

std::string nextKey()
{
    static unsigned long long counter = 0;
    return "platform-" + std::to_string(++counter);
}

} // namespace

void post(std::function<void()> task)
{
    engine::Scheduler::shared().schedule(
        anchor(), nextKey(), [task = std::move(task)](float) { task(); }, 0, 0, 0, false);
}

void pollUntil(std::function<bool()> poll)
{
    std::string key = nextKey();
    engine::Scheduler::shared().schedule(
        anchor(), key,
        [key, poll = std::move(poll)](float) {
            // Copied first: unscheduling destroys this callback and the captures with it.
            std::function<bool()> check = poll;
            std::string ownKey = key;
            if (check())
                engine::Scheduler::shared().unschedule(anchor(), ownKey);
        },
        0, engine::Scheduler::kRepeatForever, 0, false);
}

} // namespace main_thread

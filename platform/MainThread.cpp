#include "platform/MainThread.h"

#include "engine/Scheduler.h"

#include <vector>

namespace main_thread {
namespace {

struct Anchor : engine::Ref {};

engine::Ref* anchor()
{
    // Never released: it owns the pump's scheduler entry for the whole process.
    static Anchor* instance = new Anchor;
    return instance;
}

std::vector<std::function<void()>>& tasks()
{
    static std::vector<std::function<void()>> queue;
    return queue;
}

std::vector<std::function<bool()>>& polls()
{
    static std::vector<std::function<bool()>> list;
    return list;
}

// Registered again whenever work arrives, in case a reset of the scheduler dropped it.
void ensurePumpScheduled()
{
    auto& scheduler = engine::Scheduler::shared();
    if (!scheduler.isUpdateScheduled(anchor()))
        scheduler.scheduleUpdate(anchor(), 0, false, [](float) { pump(); });
}

} // namespace

void post(std::function<void()> task)
{
    tasks().push_back(std::move(task));
    ensurePumpScheduled();
}

void pollUntil(std::function<bool()> poll)
{
    polls().push_back(std::move(poll));
    ensurePumpScheduled();
}

void pump()
{
    std::vector<std::function<void()>> due;
    due.swap(tasks());
    std::vector<std::function<bool()>> checking;
    checking.swap(polls());
    for (auto& task : due)
        task();
    for (auto& poll : checking)
        if (!poll())
            polls().push_back(std::move(poll));
}

size_t pendingCount()
{
    return tasks().size() + polls().size();
}

} // namespace main_thread

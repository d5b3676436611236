/*
 * Runs per-frame and keyed callbacks in one step, then advances the action manager. Entries of
 * both kinds share one counted record per target, which carries the pause state and stands for a
 * single retain of the target. Scheduling attaches to that record and then stores an entry, while
 * unscheduling only marks the entry dead and detaches it. During a step new entries wait in the
 * pending lists and dead ones keep their place, until mergePending tidies up after the last
 * callback.
 */
#include "engine/Scheduler.h"

#include "engine/ActionManager.h"

#include <algorithm>

namespace engine {

namespace {
// Accumulated frame times are compared with a little slack so that 60 steps of 1/60 s make 1 s.
constexpr double kTimeSlack = 1e-6;
} // namespace

Scheduler& Scheduler::shared()
{
    // Never destroyed: targets released at exit would call back into a dead scheduler.
    static Scheduler* instance = new Scheduler;
    return *instance;
}

Scheduler::TargetRecord* Scheduler::attach(Ref* target, bool paused)
{
    auto [it, added] = targets_.try_emplace(target);
    // One retain covers the target however many entries it gets, so only the first attach takes
    // it.
    if (added) target->retain();
    it->second.paused = paused;
    ++it->second.entries;
    // Entries keep this pointer. It survives rehashing, because unordered_map moves no elements,
    // and ends only when detach erases the record.
    return &it->second;
}

void Scheduler::detach(Ref* target)
{
    auto it = targets_.find(target);
    // With two entries the first detach lowers the count to 1 and stops here; the second reaches 0
    // and gives up record and target.
    if (it == targets_.end() || --it->second.entries > 0) return;
    targets_.erase(it);
    // Deferred: the caller may be running inside the target (a callback unscheduling itself).
    target->autorelease();
}

void Scheduler::killUpdate(UpdateEntry& entry)
{
    // The dead flag makes killing repeatable: without this test a second kill would lower the
    // target's count twice.
    if (entry.dead) return;
    entry.dead = true;
    detach(entry.target);
}

void Scheduler::killKeyed(KeyedEntry& entry)
{
    if (entry.dead) return;
    entry.dead = true;
    detach(entry.target);
}

Scheduler::UpdateEntry* Scheduler::findUpdate(const Ref* target) const
{
    for (const auto* list : {&updates_, &pendingUpdates_})
        for (const auto& entry : *list)
            if (!entry->dead && entry->target == target) return entry.get();
    return nullptr;
}

Scheduler::KeyedEntry* Scheduler::findKeyed(const Ref* target, const std::string& key) const
{
    for (const auto* list : {&keyed_, &pendingKeyed_})
        for (const auto& entry : *list)
            if (!entry->dead && entry->target == target && entry->key == key) return entry.get();
    return nullptr;
}

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> entry)
{
    // Dead entries keep their priority and order, so the list stays sorted even before they are
    // erased. With priorities 0, 5, 5 present, a new 5 goes last and a new 3 goes between 0 and 5.
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), entry,
                                [](const auto& a, const auto& b) {
                                    return a->priority != b->priority ? a->priority < b->priority : a->order < b->order;
                                });
    updates_.insert(pos, std::move(entry));
}

void Scheduler::scheduleUpdate(Ref* target, int priority, bool paused, std::function<void(float)> callback)
{
    if (!target) return;
    // Attach before killing the old entry so that the target is never released in between.
    TargetRecord* record = attach(target, paused);
    if (UpdateEntry* old = findUpdate(target)) killUpdate(*old);
    // A replaced update gets a fresh order number, so it moves behind the others of equal
    // priority.
    auto entry = std::make_unique<UpdateEntry>(
        UpdateEntry{target, record, priority, nextOrder_++, std::move(callback)});
    if (stepping_)
        pendingUpdates_.push_back(std::move(entry));
    else
        insertUpdate(std::move(entry));
}

void Scheduler::unscheduleUpdate(Ref* target)
{
    if (UpdateEntry* entry = findUpdate(target)) killUpdate(*entry);
}

bool Scheduler::isUpdateScheduled(const Ref* target) const { return findUpdate(target) != nullptr; }

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Killing leaves the list sizes alone, so these loops may run in the middle of a step. Keyed
    // callbacks have no priority and are not touched.
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto& entry : *list)
            if (entry->priority >= minPriority) killUpdate(*entry);
}

void Scheduler::schedule(Ref* target, const std::string& key, std::function<void(float)> callback,
                         float interval, unsigned repeat, float delay, bool paused)
{
    if (!target) return;
    TargetRecord* record = attach(target, paused);
    if (KeyedEntry* old = findKeyed(target, key)) killKeyed(*old);
    // A negative interval or delay becomes 0.
    auto entry = std::make_unique<KeyedEntry>(KeyedEntry{target, record, key, std::move(callback),
                                                         std::max(0.0f, interval), std::max(0.0f, delay),
                                                         repeat});
    // Without a delay the first run comes one interval from now. With one, the first run comes
    // when the delay is over and the interval counts from there.
    entry->delayDone = entry->delay <= 0;
    (stepping_ ? pendingKeyed_ : keyed_).push_back(std::move(entry));
}

void Scheduler::unschedule(Ref* target, const std::string& key)
{
    if (KeyedEntry* entry = findKeyed(target, key)) killKeyed(*entry);
}

bool Scheduler::isScheduled(const Ref* target, const std::string& key) const
{
    return findKeyed(target, key) != nullptr;
}

void Scheduler::unscheduleAllForTarget(Ref* target)
{
    // A record exists exactly as long as the target has live entries, so its absence means there
    // is nothing to search for.
    if (!targets_.count(target)) return;
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto& entry : *list)
            if (entry->target == target) killUpdate(*entry);
    for (auto* list : {&keyed_, &pendingKeyed_})
        for (auto& entry : *list)
            if (entry->target == target) killKeyed(*entry);
}

void Scheduler::unscheduleAll()
{
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto& entry : *list) killUpdate(*entry);
    for (auto* list : {&keyed_, &pendingKeyed_})
        for (auto& entry : *list) killKeyed(*entry);
    // In a step the running loops still index these lists, so the clean-up is left to the end of
    // update.
    if (!stepping_) mergePending();
}

void Scheduler::pauseTarget(Ref* target)
{
    // The state lives in the record, so pausing a target with nothing scheduled has no effect and
    // is not remembered.
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second.paused = true;
}

void Scheduler::resumeTarget(Ref* target)
{
    auto it = targets_.find(target);
    if (it != targets_.end()) it->second.paused = false;
}

bool Scheduler::isTargetPaused(const Ref* target) const
{
    auto it = targets_.find(target);
    return it != targets_.end() && it->second.paused;
}

void Scheduler::mergePending()
{
    // Dead entries go first, then the pending ones come in. A pending entry killed before its
    // first run is not moved and vanishes with the clear below.
    std::erase_if(updates_, [](const auto& e) { return e->dead; });
    std::erase_if(keyed_, [](const auto& e) { return e->dead; });
    for (auto& entry : pendingUpdates_)
        if (!entry->dead) insertUpdate(std::move(entry));
    pendingUpdates_.clear();
    for (auto& entry : pendingKeyed_)
        if (!entry->dead) keyed_.push_back(std::move(entry));
    pendingKeyed_.clear();
}

void Scheduler::update(float dt)
{
    stepping_ = true;
    // Entries are never erased while stepping, so indices stay valid; new ones wait in pending.
    for (size_t i = 0; i < updates_.size(); ++i) {
        UpdateEntry& entry = *updates_[i];
        // Test dead before record: once the target's last entry is killed, the record is erased
        // and the pointer no longer valid.
        if (!entry.dead && !entry.record->paused) entry.callback(dt);
    }
    for (size_t i = 0; i < keyed_.size(); ++i) {
        KeyedEntry& entry = *keyed_[i];
        // A paused entry skips the additions below, so paused time counts neither towards the due
        // time nor in what the callback is told.
        if (entry.dead || entry.record->paused) continue;
        entry.elapsed += dt;
        entry.sinceLast += dt;
        // With interval 0.5 and steps of 0.2, the third step reaches 0.6 and fires, carrying 0.1
        // over; two steps later the sum is 0.5 and it fires again.
        double due = entry.delayDone ? entry.interval : entry.delay;
        if (entry.elapsed + kTimeSlack < due) continue;
        float sinceLast = static_cast<float>(entry.sinceLast);
        entry.sinceLast = 0;
        // Keep the part of the frame past the due time, so that uneven frames do not slow an
        // interval down; beyond one interval it is dropped, so that a long frame causes no burst.
        entry.elapsed = std::max(0.0, entry.elapsed - due);
        // After a step of 1.3 with interval 0.5, 0.8 would remain; that is a whole interval or
        // more, so counting restarts at 0.
        if (entry.interval <= 0 || entry.elapsed >= entry.interval) entry.elapsed = 0;
        entry.delayDone = true;
        // A repeat of 2 gives three runs: remaining is 2, then 1, then 0 at the last.
        bool last = entry.remaining == 0;
        if (!last && entry.remaining != kRepeatForever) --entry.remaining;
        // Ended before its last call, so that inside it the key already reads as unscheduled.
        if (last) killKeyed(entry);
        // The entry is still in the list even if just killed, so its callback can run.
        entry.callback(sinceLast);
    }
    // Cleared before the merge and the actions, so what an action schedules goes straight into the
    // main lists.
    stepping_ = false;
    mergePending();
    ActionManager::shared().update(dt);
}

} // namespace engine

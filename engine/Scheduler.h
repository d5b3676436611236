#pragma once

#include "engine/Ref.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Runs time-driven callbacks on the main thread. One frame step, `update(dt)`, runs:
// the per-frame updates by priority (lower first; equal priorities in the order scheduled),
// then the keyed callbacks in the order scheduled, then the action manager.
// A target is retained while it has anything scheduled. Everything may be unscheduled from
// inside a callback, including the running one; callbacks added during a step first run in the
// next step.
class Scheduler {
public:
    static constexpr unsigned kRepeatForever = UINT_MAX;

    static Scheduler& shared();

    void update(float dt);

    // Per-frame update of any object. Scheduling a target again replaces its update.
    void scheduleUpdate(Ref* target, int priority, bool paused, std::function<void(float)> callback);
    // For any Ref with an update(float) member.
    template <class T>
    void scheduleUpdateFor(T* target, int priority, bool paused = false)
    {
        scheduleUpdate(target, priority, paused, [target](float dt) { target->update(dt); });
    }
    void unscheduleUpdate(Ref* target);
    bool isUpdateScheduled(const Ref* target) const;
    // Drops every per-frame update whose priority is minPriority or above.
    void unscheduleAllWithMinPriority(int minPriority);

    // A keyed callback every `interval` seconds (0 = every step), first after `delay`;
    // `repeat` counts the runs after the first. It keeps its rhythm over uneven frames but runs
    // at most once a step (a long frame causes no burst), getting the time since its last run
    // (or since it was scheduled).
    // Scheduling an existing (target, key) again replaces it.
    void schedule(Ref* target, const std::string& key, std::function<void(float)> callback,
                  float interval, unsigned repeat, float delay, bool paused);
    void unschedule(Ref* target, const std::string& key);
    bool isScheduled(const Ref* target, const std::string& key) const;

    // Updates and keyed callbacks of the target.
    void unscheduleAllForTarget(Ref* target);
    void unscheduleAll();

    // The `paused` given when scheduling sets the target's state too.
    void pauseTarget(Ref* target);
    void resumeTarget(Ref* target);
    bool isTargetPaused(const Ref* target) const;

private:
    struct TargetRecord {
        bool paused = false;
        unsigned entries = 0;
    };
    struct UpdateEntry {
        Ref* target;
        TargetRecord* record;
        int priority;
        uint64_t order;
        std::function<void(float)> callback;
        bool dead = false;
    };
    struct KeyedEntry {
        Ref* target;
        TargetRecord* record;
        std::string key;
        std::function<void(float)> callback;
        double interval, delay;
        unsigned remaining;  // runs left after the next one; kRepeatForever never counts down
        double elapsed = 0;    // towards the next due time
        double sinceLast = 0;  // what the callback is told
        bool delayDone = false;
        bool dead = false;
    };

    Scheduler() = default;
    TargetRecord* attach(Ref* target, bool paused);
    void detach(Ref* target);
    void killUpdate(UpdateEntry& entry);
    void killKeyed(KeyedEntry& entry);
    UpdateEntry* findUpdate(const Ref* target) const;
    KeyedEntry* findKeyed(const Ref* target, const std::string& key) const;
    void insertUpdate(std::unique_ptr<UpdateEntry> entry);
    void mergePending();

    std::unordered_map<const Ref*, TargetRecord> targets_;
    std::vector<std::unique_ptr<UpdateEntry>> updates_;  // sorted by (priority, order)
    std::vector<std::unique_ptr<KeyedEntry>> keyed_;
    std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;
    std::vector<std::unique_ptr<KeyedEntry>> pendingKeyed_;
    uint64_t nextOrder_ = 0;
    bool stepping_ = false;
};

} // namespace engine

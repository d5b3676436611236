#pragma once

#include "engine/spine/Skeleton.h"

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine::spine {

class TrackEntry;
using TrackEntryPtr = std::shared_ptr<TrackEntry>;

// One animation played on a track. Kept entries stay valid after they leave the track, so a
// caller may compare a kept entry with the track's current one.
class TrackEntry {
public:
    using EndListener = std::function<void(TrackEntry&)>;

    const Animation& animation() const { return *animation_; }
    const std::string& animationName() const { return animation_->name; }
    int trackIndex() const { return track_; }
    bool loop() const { return loop_; }

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale; }
    // Seconds played, in the entry's own time (after its time scale).
    float trackTime() const { return trackTime_; }
    // A jump, not playback: events between the old and the new time do not fire.
    void setTrackTime(float time)
    {
        trackTime_ = time;
        lastTime_ = time;
    }
    // Where one run of the animation ends: its duration.
    float animationEnd() const { return animation_->duration; }
    // Still waiting for its delay before it plays.
    bool isDelayed() const { return delay_ > 0; }
    float mixDuration() const { return mixDuration_; }
    void setMixDuration(float seconds) { mixDuration_ = seconds; }

    // Called exactly once: when a non-looping animation reaches its end, or when the entry
    // leaves its track first (replaced, cleared, or dropped from the queue).
    void setEndListener(EndListener listener) { endListener_ = std::move(listener); }
    bool hasEnded() const { return ended_; }

private:
    friend class AnimationState;
    const Animation* animation_ = nullptr;
    int track_ = 0;
    bool loop_ = false;
    float timeScale_ = 1;
    float trackTime_ = 0;
    float lastTime_ = -1; // track time at the previous update; -1 before the first
    float delay_ = 0;     // current: seconds still to wait; queued: the previous entry's time to start at
    float mixDuration_ = 0;
    float mixTime_ = 0;
    TrackEntryPtr mixingFrom_;
    EndListener endListener_;
    bool ended_ = false;
};

struct Event {
    const EventData* data = nullptr;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float time = 0;
    const std::string& name() const { return data->name; }
};

// Tracks of animations applied in order (higher tracks over lower ones), with crossfades
// between an entry and the one it replaces, queued entries, end listeners and events.
// Listeners run after the state has changed, never in the middle of an update, so they may
// set, add or clear animations.
class AnimationState {
public:
    using EventListener = std::function<void(TrackEntry&, const Event&)>;
    static constexpr int kTrackCount = 4;

    explicit AnimationState(std::shared_ptr<const SkeletonData> data);
    ~AnimationState();

    void setDefaultMix(float seconds) { defaultMix_ = seconds; }
    float defaultMix() const { return defaultMix_; }

    // Replaces the track's animation (crossfading from the current one) and drops its queue.
    // None when the animation or the track does not exist.
    TrackEntryPtr setAnimation(int track, const std::string& name, bool loop);
    // Queues an animation after the track's last entry; `delay` > 0 counts from the start of
    // that entry, ≤ 0 from its end (less the mix). On an empty track it plays after `delay`.
    TrackEntryPtr addAnimation(int track, const std::string& name, bool loop, float delay);
    void clearTrack(int track);
    void clearTracks();
    TrackEntryPtr current(int track) const;

    void setEventListener(EventListener listener) { eventListener_ = std::move(listener); }

    // Advances time by `dt` seconds (scaled by each entry's time scale).
    void update(float dt);
    // Poses the skeleton: setup pose, then each track.
    void apply(Skeleton& skeleton) const;

private:
    struct Track {
        TrackEntryPtr current;
        std::deque<TrackEntryPtr> queue;
    };
    struct Notice {
        TrackEntryPtr entry;
        bool isEvent = false;
        Event event;
    };

    TrackEntryPtr makeEntry(int track, const std::string& name, bool loop);
    void replaceCurrent(Track& track, TrackEntryPtr entry);
    // Queues the entry's events and its end for the step that moved it from `before`.
    void stepEntry(const TrackEntryPtr& entry, float before);
    void collectEvents(const TrackEntryPtr& entry, float from, float to);
    void end(const TrackEntryPtr& entry);
    void dropQueue(Track& track);
    void drain();

    std::shared_ptr<const SkeletonData> data_;
    std::array<Track, kTrackCount> tracks_;
    float defaultMix_ = 0.2f;
    EventListener eventListener_;
    std::vector<Notice> notices_;
    bool draining_ = false;
};

} // namespace engine::spine

/*
 * Plays animations on a fixed set of tracks and turns their current times into a skeleton pose.
 * update advances the clocks, starts queued entries and collects events and ends as notices, while
 * apply only reads the resulting state and can be repeated without moving time. State changes
 * never call listeners directly: they append to notices_, and drain delivers these once the tracks
 * are consistent. An entry being replaced lives on in its successor's mixingFrom_ until the
 * crossfade is over.
 */
#include "engine/spine/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace engine::spine {

namespace {

// A looping entry wraps, so track time 2.5 with duration 1 samples at 0.5; a non-looping one holds
// its final pose past the end.
float animationTime(const TrackEntry& entry)
{
    const float duration = entry.animationEnd();
    const float time = std::max(0.0f, entry.trackTime());
    if (entry.loop() && duration > 0) return std::fmod(time, duration);
    return std::min(time, duration);
}

bool keysBone(const Animation& animation, const BoneTimeline& timeline)
{
    // The kind must match too: an animation that only rotates a bone does not cover another's
    // translation of it.
    return std::any_of(animation.bones.begin(), animation.bones.end(),
                       [&](const BoneTimeline& t) { return t.bone == timeline.bone && t.kind == timeline.kind; });
}

bool keysColor(const Animation& animation, int slot)
{
    return std::any_of(animation.colors.begin(), animation.colors.end(), [&](const ColorTimeline& t) { return t.slot == slot; });
}

// What `from` keys and `to` does not returns to the pose below by `mix`, so the outgoing
// animation fades out instead of snapping back when the crossfade ends.
void fadeOutUnshared(const Animation& from, const Animation& to, Skeleton& skeleton, const std::vector<Bone>& lowerBones,
                     const std::vector<Color4F>& lowerColors, float mix)
{
    for (const BoneTimeline& t : from.bones) {
        if (keysBone(to, t)) continue;
        Bone& b = skeleton.bones()[static_cast<size_t>(t.bone)];
        const Bone& lower = lowerBones[static_cast<size_t>(t.bone)];
        switch (t.kind) {
        case BoneTimeline::Kind::Rotate:
            b.rotation += shortestTurn(b.rotation, lower.rotation) * mix;
            break;
        case BoneTimeline::Kind::Translate:
            b.x += (lower.x - b.x) * mix;
            b.y += (lower.y - b.y) * mix;
            break;
        case BoneTimeline::Kind::Scale:
            b.scaleX += (lower.scaleX - b.scaleX) * mix;
            b.scaleY += (lower.scaleY - b.scaleY) * mix;
            break;
        case BoneTimeline::Kind::Shear:
            b.shearX += (lower.shearX - b.shearX) * mix;
            b.shearY += (lower.shearY - b.shearY) * mix;
            break;
        }
    }
    for (const ColorTimeline& t : from.colors) {
        if (keysColor(to, t.slot)) continue;
        Color4F& c = skeleton.slots()[static_cast<size_t>(t.slot)].color;
        const Color4F& lower = lowerColors[static_cast<size_t>(t.slot)];
        c.r += (lower.r - c.r) * mix;
        c.g += (lower.g - c.g) * mix;
        c.b += (lower.b - c.b) * mix;
        c.a += (lower.a - c.a) * mix;
    }
}

} // namespace

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// Entries left at destruction get no end notice: their owner is going away.
AnimationState::~AnimationState() = default;

TrackEntryPtr AnimationState::makeEntry(int track, const std::string& name, bool loop)
{
    // Callers rely on null here to return before touching the track, so an unknown name or track
    // number leaves what is playing undisturbed.
    if (track < 0 || track >= kTrackCount) return nullptr;
    const Animation* animation = data_->findAnimation(name);
    if (!animation) return nullptr;
    auto entry = std::make_shared<TrackEntry>();
    entry->animation_ = animation;
    entry->track_ = track;
    entry->loop_ = loop;
    entry->mixDuration_ = defaultMix_;
    return entry;
}

TrackEntryPtr AnimationState::setAnimation(int track, const std::string& name, bool loop)
{
    TrackEntryPtr entry = makeEntry(track, name, loop);
    if (!entry) return nullptr;
    Track& t = tracks_[static_cast<size_t>(track)];
    // Queued entries end before the current one, so their end listeners are called first.
    dropQueue(t);
    replaceCurrent(t, entry);
    drain();
    return entry;
}

TrackEntryPtr AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay)
{
    TrackEntryPtr entry = makeEntry(track, name, loop);
    if (!entry) return nullptr;
    Track& t = tracks_[static_cast<size_t>(track)];
    const TrackEntryPtr last = t.queue.empty() ? t.current : t.queue.back();
    // On an empty track the entry becomes current at once and its delay is a countdown, whereas a
    // queued entry's delay is a point in the previous entry's track time.
    if (!last) {
        entry->delay_ = std::max(0.0f, delay);
        t.current = entry;
        return entry;
    }
    if (delay <= 0) {
        // From the end of the previous entry: the end of its current run when it loops.
        const float duration = last->animationEnd();
        // With duration 1, a looping entry at track time 2.5 finishes its run at 1 * (1 + 2) = 3.
        // A delay of 0 and a mix of 0.2 then give a start at 2.8, so the crossfade finishes as the
        // run does.
        float end = duration;
        if (last->loop_ && duration > 0)
            end = duration * (1 + std::floor(std::max(0.0f, last->trackTime_) / duration));
        else
            end = std::max(duration, last->trackTime_);
        delay += end - entry->mixDuration_;
    }
    entry->delay_ = std::max(0.0f, delay);
    t.queue.push_back(entry);
    return entry;
}

void AnimationState::replaceCurrent(Track& track, TrackEntryPtr entry)
{
    TrackEntryPtr old = std::move(track.current);
    if (old) {
        // An entry still waiting for its delay has never been shown, so there is nothing to fade
        // from. With a zero mix the new animation takes over at once.
        if (!old->isDelayed() && entry->mixDuration_ > 0) {
            old->mixingFrom_.reset(); // one crossfade at a time
            entry->mixingFrom_ = old;
            entry->mixTime_ = 0;
        }
        end(old);
    }
    track.current = std::move(entry);
}

void AnimationState::dropQueue(Track& track)
{
    // Only queues the notices; the caller has to drain once its own changes are done.
    while (!track.queue.empty()) {
        end(track.queue.front());
        track.queue.pop_front();
    }
}

void AnimationState::clearTrack(int track)
{
    if (track < 0 || track >= kTrackCount) return;
    Track& t = tracks_[static_cast<size_t>(track)];
    dropQueue(t);
    if (TrackEntryPtr old = std::move(t.current)) {
        old->mixingFrom_.reset();
        end(old);
    }
    drain();
}

void AnimationState::clearTracks()
{
    // Each call drains by itself, so listeners for one track run before the next is cleared,
    // unless this is called from inside a listener.
    for (int i = 0; i < kTrackCount; ++i) clearTrack(i);
}

TrackEntryPtr AnimationState::current(int track) const
{
    if (track < 0 || track >= kTrackCount) return nullptr;
    return tracks_[static_cast<size_t>(track)].current;
}

void AnimationState::end(const TrackEntryPtr& entry)
{
    // Set when the notice is queued, not when it is delivered, so an animation that has finished
    // and is later replaced is reported once.
    if (entry->ended_) return;
    entry->ended_ = true;
    Notice notice;
    notice.entry = entry;
    notices_.push_back(std::move(notice));
}

void AnimationState::collectEvents(const TrackEntryPtr& entry, float from, float to)
{
    const auto& keys = entry->animation_->events;
    if (keys.empty() || to <= from) return;
    // Events whose time falls in (from, to] of track time, on every run the step covers.
    const float duration = entry->animationEnd();
    // A zero duration is treated as not looping, which avoids dividing by it below.
    const bool looping = entry->loop_ && duration > 0;
    const float firstRun = looping ? std::floor(std::max(0.0f, from) / duration) : 0;
    const float lastRun = looping ? std::floor(to / duration) : 0;
    // For duration 1, a key at 0.25 and a step from 0.9 to 2.3, runs 0 to 2 are checked and the
    // key fires at 1.25 and 2.25. The cap bounds the work of a huge step over a very short loop.
    for (float run = firstRun; run <= lastRun && run - firstRun < 1000; ++run) {
        for (const EventKey& key : keys) {
            const float at = run * duration + key.time;
            if (at > from && at <= to && (looping || key.time <= duration)) {
                Notice notice;
                notice.entry = entry;
                notice.isEvent = true;
                notice.event = {&key.event, key.event.intValue, key.event.floatValue, key.event.stringValue, key.time};
                notices_.push_back(std::move(notice));
            }
        }
    }
}

void AnimationState::update(float dt)
{
    for (Track& track : tracks_) {
        // The copied pointer keeps the entry alive when replaceCurrent takes it off the track
        // below.
        const TrackEntryPtr current = track.current;
        if (!current) continue;
        float step = dt * current->timeScale_;
        if (TrackEntryPtr from = current->mixingFrom_) {
            // The outgoing entry's clock moves without stepEntry, so it keeps animating during the
            // fade but fires no more events.
            from->trackTime_ += dt * from->timeScale_;
            // The crossfade runs on unscaled time, whatever the entry's time scale.
            current->mixTime_ += dt;
            if (current->mixTime_ >= current->mixDuration_) current->mixingFrom_.reset();
        }
        if (current->delay_ > 0) {
            current->delay_ -= step;
            if (current->delay_ > 0) continue;
            // Time beyond the delay is played: 0.1 left to wait and a step of 0.25 start the
            // animation 0.15 in.
            step = -current->delay_;
            current->delay_ = 0;
        }
        const float before = current->trackTime_;
        current->trackTime_ += step;
        stepEntry(current, before);
        if (!track.queue.empty() && current->trackTime_ >= track.queue.front()->delay_) {
            TrackEntryPtr next = track.queue.front();
            track.queue.pop_front();
            const float over = current->trackTime_ - next->delay_;
            next->delay_ = 0;
            // The overshoot is converted between time scales: 0.1 past the start at scale 2 is
            // 0.05 real seconds, which is then multiplied by the next entry's scale.
            next->trackTime_ = current->timeScale_ != 0 ? over / current->timeScale_ * next->timeScale_ : 0;
            replaceCurrent(track, next);
            // Starting from -1 lets keys at time 0 fire, along with those the overshoot has
            // already passed.
            stepEntry(next, -1);
        }
    }
    drain();
}

void AnimationState::stepEntry(const TrackEntryPtr& entry, float before)
{
    // A negative lastTime_ marks an entry not stepped yet. After setTrackTime it holds the new
    // time, so the step starts there and skips the keys jumped over.
    const float from = entry->lastTime_ < 0 ? -1 : before;
    collectEvents(entry, from, entry->trackTime_);
    entry->lastTime_ = entry->trackTime_;
    // Runs on every update after the end as well; the ended_ flag in end() prevents repeats.
    // Events were collected first, so they are delivered before the end.
    if (!entry->loop_ && entry->trackTime_ >= entry->animationEnd()) end(entry);
}

void AnimationState::drain()
{
    // A listener that changes animations gets here again. The nested call returns, and the outer
    // loop delivers the added notices because it reads the size afresh on each pass.
    if (draining_) return;
    draining_ = true;
    for (size_t i = 0; i < notices_.size(); ++i) {
        // Moved out first, since a listener may append to notices_ and reallocate it.
        Notice notice = std::move(notices_[i]);
        if (notice.isEvent) {
            // Called through a copy so that a listener may replace eventListener_ while it is
            // running.
            EventListener listener = eventListener_;
            if (listener) listener(*notice.entry, notice.event);
        } else if (notice.entry->endListener_) {
            TrackEntry::EndListener listener = std::move(notice.entry->endListener_);
            listener(*notice.entry);
        }
    }
    notices_.clear();
    draining_ = false;
}

void AnimationState::apply(Skeleton& skeleton) const
{
    // Blending starts from a fixed pose each time; otherwise results would build up from one frame
    // to the next.
    skeleton.setToSetupPose();
    for (const Track& track : tracks_) {
        const TrackEntryPtr& current = track.current;
        if (!current || current->isDelayed()) continue;
        const TrackEntryPtr& from = current->mixingFrom_;
        if (from && current->mixDuration_ > 0) {
            const float mix = std::min(1.0f, current->mixTime_ / current->mixDuration_);
            // Taken before the outgoing animation is applied, so this is the pose left by the
            // lower tracks, to which unshared bones and colors fade back.
            std::vector<Bone> lowerBones = skeleton.bones();
            std::vector<Color4F> lowerColors;
            for (const Slot& slot : skeleton.slots()) lowerColors.push_back(slot.color);
            // The outgoing animation goes on at full weight and the new one over it by the mix,
            // 0.05 / 0.2 = 0.25 early on. Swapping the two would hide the new one wherever both
            // key the same value.
            applyAnimation(from->animation(), skeleton, animationTime(*from), 1, true);
            applyAnimation(current->animation(), skeleton, animationTime(*current), mix, true);
            fadeOutUnshared(from->animation(), current->animation(), skeleton, lowerBones, lowerColors, mix);
        } else {
            applyAnimation(current->animation(), skeleton, animationTime(*current), 1, true);
        }
    }
    skeleton.updateWorldTransform();
}

} // namespace engine::spine

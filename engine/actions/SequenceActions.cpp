#include "engine/actions/SequenceActions.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<ActionInterval*> withoutNulls(const std::vector<ActionInterval*>& actions)
{
    std::vector<ActionInterval*> kept;
    for (ActionInterval* a : actions)
        if (a) kept.push_back(a);
    return kept;
}

float totalDuration(const std::vector<ActionInterval*>& actions)
{
    float sum = 0;
    for (ActionInterval* a : actions) sum += a->duration();
    return sum;
}

float longestDuration(const std::vector<ActionInterval*>& actions)
{
    float longest = 0;
    for (ActionInterval* a : actions) longest = std::max(longest, a->duration());
    return longest;
}

// Clones or reverses every action; empty when one of them cannot be.
template <class Make>
std::vector<ActionInterval*> mapAll(const std::vector<RefPtr<ActionInterval>>& actions, Make make)
{
    std::vector<ActionInterval*> out;
    for (const auto& a : actions) {
        ActionInterval* made = make(a.get());
        if (!made) return {};
        out.push_back(made);
    }
    return out;
}
} // namespace

DelayTime* DelayTime::create(float duration) { return makeAutoreleased<DelayTime>(duration); }

Sequence* Sequence::create(std::initializer_list<ActionInterval*> actions)
{
    return create(std::vector<ActionInterval*>(actions));
}

Sequence* Sequence::create(const std::vector<ActionInterval*>& actions)
{
    return makeAutoreleased<Sequence>(withoutNulls(actions));
}

Sequence::Sequence(const std::vector<ActionInterval*>& actions) : ActionInterval(totalDuration(actions))
{
    double start = 0;
    for (ActionInterval* a : actions) {
        actions_.emplace_back(a);
        starts_.push_back(start);
        start += a->duration();
    }
}

Sequence* Sequence::clone() const
{
    return create(mapAll(actions_, [](ActionInterval* a) { return a->clone(); }));
}

Sequence* Sequence::reverse() const
{
    auto reversed = mapAll(actions_, [](ActionInterval* a) { return a->reverse(); });
    if (reversed.size() != actions_.size()) return nullptr;
    std::reverse(reversed.begin(), reversed.end());
    return create(reversed);
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    current_ = -1;
}

void Sequence::stop()
{
    if (current_ >= 0) actions_[static_cast<size_t>(current_)]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    if (actions_.empty()) return;
    Node* node = target();
    double now = t * static_cast<double>(duration());
    // The last action that has begun by now; zero-length actions at `now` count as begun.
    // Progress arrives as a float: allow for its rounding so a boundary is not missed by a frame.
    double slack = 1e-6 * (duration() + 1.0);
    int due = 0;
    for (size_t i = 0; i < starts_.size(); ++i)
        if (starts_[i] <= now + slack) due = static_cast<int>(i);
    // Finish every action passed over, start the due one. A call-back may stop this sequence
    // (its node removed with clean-up): then nothing more may run.
    while (current_ < due) {
        if (current_ >= 0) {
            ActionInterval* passed = actions_[static_cast<size_t>(current_)].get();
            passed->update(1.0f);
            if (!target()) return;
            passed->stop();
        }
        ++current_;
        actions_[static_cast<size_t>(current_)]->startWithTarget(node);
    }
    ActionInterval* running = actions_[static_cast<size_t>(current_)].get();
    double length = running->duration();
    double local = length > 0 ? (now - starts_[static_cast<size_t>(current_)]) / length : 1.0;
    // An ease may overshoot before the first action and beyond the last; inner ends stay exact.
    bool first = current_ == 0, last = current_ + 1 == static_cast<int>(actions_.size());
    if (local < 0 && !first) local = 0;
    if (local > 1 && !last) local = 1;
    running->update(static_cast<float>(local));
}

Spawn* Spawn::create(std::initializer_list<ActionInterval*> actions)
{
    return create(std::vector<ActionInterval*>(actions));
}

Spawn* Spawn::create(const std::vector<ActionInterval*>& actions)
{
    return makeAutoreleased<Spawn>(withoutNulls(actions));
}

Spawn::Spawn(const std::vector<ActionInterval*>& actions) : ActionInterval(longestDuration(actions))
{
    for (ActionInterval* a : actions) actions_.emplace_back(a);
}

Spawn* Spawn::clone() const
{
    return create(mapAll(actions_, [](ActionInterval* a) { return a->clone(); }));
}

Spawn* Spawn::reverse() const
{
    // Reversed, the shorter actions must wait so that they all end together.
    float longest = duration();
    auto reversed = mapAll(actions_, [longest](ActionInterval* a) -> ActionInterval* {
        ActionInterval* back = a->reverse();
        if (!back || back->duration() >= longest) return back;
        return Sequence::create({DelayTime::create(longest - back->duration()), back});
    });
    if (reversed.size() != actions_.size()) return nullptr;
    return create(reversed);
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    for (auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop()
{
    for (auto& a : actions_) a->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    double now = t * static_cast<double>(duration());
    for (auto& a : actions_) {
        double length = a->duration();
        double local = length > 0 ? now / length : 1.0;
        // Shorter actions stay at their end; the longest follows an ease's overshoot.
        if (local > 1 && length < duration()) local = 1;
        a->update(static_cast<float>(local));
        if (!target()) return;
    }
}

} // namespace engine

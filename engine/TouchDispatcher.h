#pragma once

#include "engine/Touch.h"

#include <climits>
#include <map>
#include <memory>
#include <vector>

namespace engine {

struct TouchPoint {
    int id = 0;
    Vec2 location;  // design units, origin bottom left
};

// Routes touches to receivers. Targeted receivers come first, lowest priority number first
// (the newest first among equal numbers); the touches none of them swallowed then go to the
// standard receivers in the same order. Receivers may be added or removed from inside a
// handler: additions are served from the next phase on, removed ones are skipped at once.
// Receivers that are engine objects are retained while registered.
class TouchDispatcher {
public:
    static constexpr int kMinPriority = INT_MIN;

    static TouchDispatcher& shared();

    // Registering a receiver again replaces its priority and swallow flag.
    void addTargetedDelegate(TargetedTouchDelegate* delegate, int priority, bool swallowsTouches);
    void addStandardDelegate(StandardTouchDelegate* delegate, int priority);
    void removeDelegate(TargetedTouchDelegate* delegate);
    void removeDelegate(StandardTouchDelegate* delegate);
    void removeAllDelegates();
    bool isRegistered(const TargetedTouchDelegate* delegate) const;
    bool isRegistered(const StandardTouchDelegate* delegate) const;

    // The program-wide switch. Touches are dispatched while it is on and nobody blocks.
    void setDispatchEvents(bool on) { switchOn_ = on; }
    bool isDispatchEvents() const { return switchOn_ && blockers_ == 0; }

    // A counted blocker: dispatching is off while any holder holds one, and when the last one
    // lets go it is back to the switch's own state, so overlapping holders cannot leave it
    // stuck off or switch it on under another holder.
    class Block {
    public:
        Block() = default;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        Block(Block&& other) noexcept : held_(std::exchange(other.held_, false)) {}
        Block& operator=(Block&& other) noexcept;
        ~Block() { release(); }
        void release();
        bool held() const { return held_; }

    private:
        friend class TouchDispatcher;
        bool held_ = false;
    };
    [[nodiscard]] Block block();
    int blockerCount() const { return blockers_; }

    // Entry points for the shell and the test driver. A phase for an id whose start was not
    // dispatched (it began while dispatching was off) is ignored.
    void touchesBegan(const std::vector<TouchPoint>& points);
    void touchesMoved(const std::vector<TouchPoint>& points);
    void touchesEnded(const std::vector<TouchPoint>& points);
    void touchesCancelled(const std::vector<TouchPoint>& points);

    // Touches currently down and dispatched.
    size_t activeTouchCount() const { return touches_.size(); }

private:
    enum class Phase { Moved, Ended, Cancelled };

    struct Handler {
        TargetedTouchDelegate* targeted = nullptr;
        StandardTouchDelegate* standard = nullptr;
        RefPtr<Ref> keepAlive;
        int priority = 0;
        bool swallows = false;
        bool removed = false;
        std::vector<int> claimed;  // ids of the touches this targeted receiver took
    };
    using HandlerList = std::vector<std::shared_ptr<Handler>>;

    struct ActiveTouch {
        RefPtr<Touch> touch;
        bool swallowed = false;
    };

    static std::shared_ptr<Handler> newHandler(Ref* keepAlive, int priority, bool swallows);
    void insert(HandlerList& list, std::shared_ptr<Handler> handler);
    void dispatch(Phase phase, const std::vector<TouchPoint>& points);

    HandlerList targeted_;
    HandlerList standard_;
    std::map<int, ActiveTouch> touches_;
    bool switchOn_ = true;
    int blockers_ = 0;
};

} // namespace engine

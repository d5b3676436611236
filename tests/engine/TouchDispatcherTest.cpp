#include "engine/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records every phase it sees into a shared log as "name:phase:id".
struct Receiver : TargetedTouchDelegate {
    Receiver(std::string n, std::vector<std::string>& l, bool c = true) : name(std::move(n)), log(l), claims(c) {}
    bool touchBegan(Touch* t) override
    {
        log.push_back(name + ":began:" + std::to_string(t->id()));
        if (onBegan) onBegan(t);
        return claims;
    }
    void touchMoved(Touch* t) override { log.push_back(name + ":moved:" + std::to_string(t->id())); }
    void touchEnded(Touch* t) override { log.push_back(name + ":ended:" + std::to_string(t->id())); }
    std::string name;
    std::vector<std::string>& log;
    bool claims;
    std::function<void(Touch*)> onBegan;
};

struct SetReceiver : StandardTouchDelegate {
    SetReceiver(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void record(const char* phase, const TouchSet& touches)
    {
        std::string ids;
        for (Touch* t : touches) ids += (ids.empty() ? "" : ",") + std::to_string(t->id());
        log.push_back(name + ":" + phase + ":" + ids);
    }
    void touchesBegan(const TouchSet& t) override { record("began", t); }
    void touchesMoved(const TouchSet& t) override { record("moved", t); }
    void touchesEnded(const TouchSet& t) override { record("ended", t); }
    std::string name;
    std::vector<std::string>& log;
};

class TouchDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.removeAllDelegates();
        d.setDispatchEvents(true);
    }
    void TearDown() override { d.removeAllDelegates(); }
    void tap(int id, Vec2 p = {10, 10})
    {
        d.touchesBegan({{id, p}});
        d.touchesEnded({{id, p}});
    }
    TouchDispatcher& d = TouchDispatcher::shared();
    std::vector<std::string> log;
};

} // namespace

// Targeted receivers are served before standard ones, each kind from the smallest number up,
// and the newest first among equal numbers.
TEST_F(TouchDispatcherTest, ServesTargetedFirstInPriorityOrder)
{
    Receiver zero("zero", log, false), minus("minus", log, false), older("older", log, false), newer("newer", log, false);
    SetReceiver page("page", log), scroll("scroll", log);
    d.addStandardDelegate(&page, 0);
    d.addStandardDelegate(&scroll, -11001);
    d.addTargetedDelegate(&zero, 0, true);
    d.addTargetedDelegate(&older, -1, true);
    d.addTargetedDelegate(&minus, -10000, true);
    d.addTargetedDelegate(&newer, -1, true);
    d.touchesBegan({{1, {5, 5}}});
    EXPECT_EQ(log, (std::vector<std::string>{"minus:began:1", "newer:began:1", "older:began:1", "zero:began:1",
                                             "scroll:began:1", "page:began:1"}));
}

// Claiming brings the later phases; swallowing hides the touch from everyone after. A
// receiver may claim without swallowing, and an observer at the minimum priority that never
// claims still sees what a dialog swallows.
TEST_F(TouchDispatcherTest, ClaimAndSwallowAreSeparate)
{
    Receiver marker("marker", log, false), dialog("dialog", log), detail("detail", log), below("below", log);
    SetReceiver page("page", log);
    d.addTargetedDelegate(&marker, TouchDispatcher::kMinPriority, false);
    d.addTargetedDelegate(&detail, -10, false);  // claims, does not swallow
    d.addTargetedDelegate(&dialog, TouchDispatcher::kMinPriority + 1, false);
    d.addStandardDelegate(&page, 0);
    d.addTargetedDelegate(&below, 0, true);

    tap(1);
    EXPECT_EQ(log, (std::vector<std::string>{"marker:began:1", "dialog:began:1", "detail:began:1", "below:began:1",
                                             "dialog:ended:1", "detail:ended:1", "below:ended:1"}));

    log.clear();
    d.addTargetedDelegate(&dialog, TouchDispatcher::kMinPriority + 1, true);  // now swallows
    d.touchesBegan({{2, {1, 1}}});
    d.touchesMoved({{2, {2, 1}}});
    d.touchesEnded({{2, {3, 1}}});
    EXPECT_EQ(log, (std::vector<std::string>{"marker:began:2", "dialog:began:2", "dialog:moved:2", "dialog:ended:2"}));

    // A standard receiver sees a touch nobody swallowed, through all its phases.
    d.removeDelegate(&dialog);
    d.removeDelegate(&below);
    d.removeDelegate(&detail);
    log.clear();
    d.touchesBegan({{3, {1, 1}}});
    d.touchesMoved({{3, {2, 2}}});
    d.touchesEnded({{3, {2, 2}}});
    EXPECT_EQ(log, (std::vector<std::string>{"marker:began:3", "page:began:3", "page:moved:3", "page:ended:3"}));
}

TEST_F(TouchDispatcherTest, TouchCarriesPreviousAndStartLocations)
{
    struct Tracker : TargetedTouchDelegate {
        bool touchBegan(Touch*) override { return true; }
        void touchMoved(Touch* t) override { seen.push_back({t->previousLocation(), t->location(), t->startLocation()}); }
        std::vector<std::array<Vec2, 3>> seen;
    } tracker;
    d.addTargetedDelegate(&tracker, 0, true);
    d.touchesBegan({{7, {10, 20}}});
    d.touchesMoved({{7, {15, 20}}});
    d.touchesMoved({{7, {15, 40}}});
    d.touchesEnded({{7, {15, 40}}});
    ASSERT_EQ(tracker.seen.size(), 2u);
    EXPECT_EQ(tracker.seen[0][0], Vec2(10, 20));
    EXPECT_EQ(tracker.seen[0][1], Vec2(15, 20));
    EXPECT_EQ(tracker.seen[1][0], Vec2(15, 20));
    EXPECT_EQ(tracker.seen[1][1], Vec2(15, 40));
    EXPECT_EQ(tracker.seen[1][2], Vec2(10, 20));
    EXPECT_EQ(d.activeTouchCount(), 0u);
}

// Several fingers in one frame: each goes through the targeted receivers on its own, and
// the standard receivers get the unswallowed ones together in one set.
TEST_F(TouchDispatcherTest, SeveralTouchesBeginInOneFrame)
{
    Receiver marker("marker", log, false);
    SetReceiver launcher("launcher", log);
    d.addTargetedDelegate(&marker, TouchDispatcher::kMinPriority, false);
    d.addStandardDelegate(&launcher, 0);
    d.touchesBegan({{1, {1, 1}}, {2, {2, 2}}});
    d.touchesEnded({{1, {1, 1}}, {2, {2, 2}}});
    EXPECT_EQ(log, (std::vector<std::string>{"marker:began:1", "marker:began:2", "launcher:began:1,2", "launcher:ended:1,2"}));

    // One of the two swallowed: only the other reaches the set.
    log.clear();
    struct OnlyFirst : TargetedTouchDelegate {
        bool touchBegan(Touch* t) override { return t->id() == 3; }
    } onlyFirst;
    d.addTargetedDelegate(&onlyFirst, -1, true);
    d.touchesBegan({{3, {1, 1}}, {4, {2, 2}}});
    EXPECT_EQ(log.back(), "launcher:began:4");
}

// Removing receivers from inside a handler: the remover and the removed get nothing more,
// receivers added meanwhile start with the next touch.
TEST_F(TouchDispatcherTest, ReceiversChangeDuringDispatch)
{
    Receiver picker("picker", log), later("later", log, false), added("added", log, false);
    SetReceiver page("page", log);
    d.addTargetedDelegate(&picker, -1000, true);
    d.addTargetedDelegate(&later, -500, false);
    d.addStandardDelegate(&page, 0);
    picker.onBegan = [&](Touch*) {
        d.removeDelegate(&picker);  // answers and closes itself
        d.removeDelegate(&later);
        d.addTargetedDelegate(&added, -2000, false);
    };
    tap(1);
    // The picker still took the touch: it must not fall through to the page.
    EXPECT_EQ(log, (std::vector<std::string>{"picker:began:1"}));
    log.clear();
    tap(2);
    EXPECT_EQ(log, (std::vector<std::string>{"added:began:2", "page:began:2", "page:ended:2"}));
}

// A receiver that is an engine object stays alive until the dispatch that removed it is over.
TEST_F(TouchDispatcherTest, RemovedEngineObjectOutlivesItsHandler)
{
    struct Window : Ref, TargetedTouchDelegate {
        explicit Window(bool& g) : gone(g) {}
        ~Window() override { gone = true; }
        bool touchBegan(Touch*) override
        {
            TouchDispatcher::shared().removeDelegate(this);
            stillHere = !gone;  // would read freed memory if the removal destroyed us
            return true;
        }
        bool& gone;
        bool stillHere = false;
    };
    bool gone = false;
    auto* window = new Window(gone);
    d.addTargetedDelegate(window, 0, true);
    window->release();  // only the dispatcher holds it now
    EXPECT_FALSE(gone);
    d.touchesBegan({{1, {0, 0}}});
    EXPECT_TRUE(gone);
    d.touchesEnded({{1, {0, 0}}});
}

// Overlapping holders in any order: off while any holds, back to the switch's own state
// when the last lets go, also when the switch was off before.
TEST_F(TouchDispatcherTest, BlockerCountsOverlappingHolders)
{
    Receiver r("r", log);
    d.addTargetedDelegate(&r, 0, true);
    {
        auto request = d.block();
        auto dialog = d.block();
        EXPECT_FALSE(d.isDispatchEvents());
        request.release();
        EXPECT_FALSE(d.isDispatchEvents());
        tap(1);
        EXPECT_TRUE(log.empty());
        request.release();  // a second release of the same holder changes nothing
        EXPECT_EQ(d.blockerCount(), 1);
    }
    EXPECT_TRUE(d.isDispatchEvents());
    tap(2);
    EXPECT_EQ(log.size(), 2u);

    d.setDispatchEvents(false);
    {
        auto overlay = d.block();
    }
    EXPECT_FALSE(d.isDispatchEvents());
    d.setDispatchEvents(true);
}

// A touch that began while blocked is never seen, not even its end after the block; a claim
// whose end comes while blocked is dropped and does not linger.
TEST_F(TouchDispatcherTest, TouchesAcrossABlockAreDropped)
{
    Receiver r("r", log);
    SetReceiver page("page", log);
    d.addTargetedDelegate(&r, 0, false);
    d.addStandardDelegate(&page, 1);
    auto block = d.block();
    d.touchesBegan({{1, {0, 0}}});
    block.release();
    d.touchesEnded({{1, {0, 0}}});
    EXPECT_TRUE(log.empty());

    d.touchesBegan({{2, {0, 0}}});
    block = d.block();
    d.touchesEnded({{2, {0, 0}}});
    block.release();
    EXPECT_EQ(log, (std::vector<std::string>{"r:began:2", "page:began:2"}));
    EXPECT_EQ(d.activeTouchCount(), 0u);
}

// A cancelled touch reaches receivers as an end, and a repeated begin of a live id closes
// the old touch first.
TEST_F(TouchDispatcherTest, CancelCountsAsEnd)
{
    Receiver r("r", log);
    SetReceiver page("page", log);
    d.addTargetedDelegate(&r, 0, false);
    d.addStandardDelegate(&page, 0);
    d.touchesBegan({{1, {0, 0}}});
    d.touchesCancelled({{1, {0, 0}}});
    EXPECT_EQ(log, (std::vector<std::string>{"r:began:1", "page:began:1", "r:ended:1", "page:ended:1"}));
    log.clear();
    d.touchesBegan({{5, {0, 0}}});
    d.touchesBegan({{5, {1, 1}}});
    EXPECT_EQ(log, (std::vector<std::string>{"r:began:5", "page:began:5", "r:ended:5", "page:ended:5", "r:began:5",
                                             "page:began:5"}));
    EXPECT_EQ(d.activeTouchCount(), 1u);
}

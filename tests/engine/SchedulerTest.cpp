#include "FrameStep.h"

#include "engine/Scheduler.h"
#include "engine/actions/Actions.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace engine;
using ::testing::ElementsAre;
using ::testing::Pointwise;
using ::testing::FloatNear;

namespace {

class UpdateNode : public Node {
public:
    UpdateNode(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void update(float) override { log_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// A non-node object with an update, like a script command.
class Command : public Ref {
public:
    Command(std::string name, std::vector<std::string>& log, bool& gone) : name_(std::move(name)), log_(log), gone_(gone) {}
    ~Command() override { gone_ = true; }
    void update(float) { log_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool& gone_;
};

} // namespace

// One frame: updates by priority (equal priorities as scheduled), then keyed callbacks, then actions.
TEST_F(FrameTest, FrameRunsUpdatesByPriorityThenCallbacksThenActions)
{
    auto add = [&](const char* name, int priority) {
        auto* node = makeAutoreleased<UpdateNode>(name, log);
        stage->addChild(node);
        node->scheduleUpdate(priority);
        return node;
    };
    add("p5", 5);
    add("p0a", 0);
    UpdateNode* minus = add("p-3", -3);
    add("p0b", 0);
    bool gone = false;
    auto* command = makeAutoreleased<Command>("cmd1000", log, gone);
    Scheduler::shared().scheduleUpdateFor(command, 1000);
    minus->schedule("key", [&](float) { log.push_back("callback"); });
    minus->runAction(RepeatForever::create(Sequence::create({CallFunc::create([&] { log.push_back("action"); })})));

    step(1.0f / 60);
    EXPECT_THAT(log, ElementsAre("p-3", "p0a", "p0b", "p5", "cmd1000", "callback", "action"));
}

// Firing times of keyed callbacks for interval, repeat count and delay; each run gets the time since the last.
TEST_F(FrameTest, KeyedCallbackIntervalsRepeatsAndDelays)
{
    struct Case {
        const char* what;
        float interval;
        unsigned repeat;
        float delay;
        float dt;
        int frames;
        std::vector<float> expectedTimes;
        std::vector<float> expectedDts;
    };
    const Case cases[] = {
        {"every frame", 0, Node::kRepeatForever, 0, 0.25f, 3, {0.25f, 0.5f, 0.75f}, {0.25f, 0.25f, 0.25f}},
        {"every second", 1, Node::kRepeatForever, 0, 0.25f, 9, {1, 2}, {1, 1}},
        {"every second at 60 fps", 1, Node::kRepeatForever, 0, 1.0f / 60, 120, {1, 2}, {1, 1}},
        {"three runs", 0.5f, 2, 0, 0.25f, 16, {0.5f, 1, 1.5f}, {0.5f, 0.5f, 0.5f}},
        {"delay then interval", 0.5f, 1, 1, 0.25f, 16, {1, 1.5f}, {1, 0.5f}},
        {"once after a delay", 0, 0, 0.5f, 0.25f, 8, {0.5f}, {0.5f}},
        {"once on the next frame", 0, 0, 0, 0.1f, 5, {0.1f}, {0.1f}},
        {"long frame runs once", 0.1f, Node::kRepeatForever, 0, 0.35f, 2, {0.35f, 0.7f}, {0.35f, 0.35f}},
        {"uneven frames keep the rhythm", 1, Node::kRepeatForever, 0, 0.3f, 10, {1.2f, 2.1f, 3.0f}, {1.2f, 0.9f, 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* node = addNode();
        std::vector<float> times, dts;
        float now = 0;
        node->schedule("k", [&](float dt) { times.push_back(now); dts.push_back(dt); }, c.interval, c.repeat, c.delay);
        for (int i = 0; i < c.frames; ++i) {
            now += c.dt;
            step(c.dt);
        }
        EXPECT_THAT(times, Pointwise(FloatNear(1e-4f), c.expectedTimes));
        EXPECT_THAT(dts, Pointwise(FloatNear(1e-4f), c.expectedDts));
        node->removeFromParent();
    }
}

// Scheduling a pending once-callback again replaces it: only the new one runs, counted from
// the second call.
TEST_F(FrameTest, RescheduledOnceReplacesPendingOne)
{
    Node* node = addNode();
    node->scheduleOnce("retry", [&](float) { log.push_back("first"); }, 1);
    step(0.5f);
    node->scheduleOnce("retry", [&](float) { log.push_back("second"); }, 1);
    step(0.75f);
    EXPECT_TRUE(log.empty());
    step(0.25f);
    EXPECT_THAT(log, ElementsAre("second"));
    step(2);
    EXPECT_THAT(log, ElementsAre("second"));
    EXPECT_FALSE(node->isScheduled("retry"));
}

// Callbacks may unschedule themselves or others, or schedule again, from inside; new ones
// start on the next frame.
TEST_F(FrameTest, UnscheduleAndRescheduleFromInsideCallbacks)
{
    Node* node = addNode();
    Node* other = addNode();
    int timer = 0, others = 0, retries = 0, added = 0;
    node->schedule("timer", [&](float) {
        if (++timer == 3) {
            node->unschedule("timer");
            other->unschedule("other");
            node->schedule("added", [&](float) { ++added; });
        }
    });
    other->schedule("other", [&](float) { ++others; });
    // A once-callback that keeps retrying by scheduling itself again.
    std::function<void(float)> retry = [&](float) {
        if (++retries < 3) node->scheduleOnce("retry", retry, 0.1f);
    };
    node->scheduleOnce("retry", retry, 0.1f);

    step(0.1f, 3);
    EXPECT_EQ(timer, 3);
    EXPECT_EQ(others, 2);  // "other" runs after "timer" in a frame: the third run was cancelled
    EXPECT_EQ(added, 0);
    step(0.1f, 3);
    EXPECT_EQ(timer, 3);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(retries, 3);
    EXPECT_FALSE(node->isScheduled("timer"));
    EXPECT_FALSE(node->isScheduled("retry"));

    // The per-frame update unscheduling itself, on a node nobody else keeps.
    struct SelfStopping : Node {
        explicit SelfStopping(int& runs, bool& gone) : runs_(runs), gone_(gone) {}
        ~SelfStopping() override { gone_ = true; }
        void update(float) override
        {
            ++runs_;
            unscheduleUpdate();
        }
        int& runs_;
        bool& gone_;
    };
    int runs = 0;
    bool gone = false;
    auto* loose = makeAutoreleased<SelfStopping>(runs, gone);
    loose->dispatchEnter();
    loose->scheduleUpdate();
    AutoreleasePool::drain();
    EXPECT_FALSE(gone);  // the scheduler holds it
    step(0.1f, 2);       // runs once, then is released at the end of that frame
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(gone);
}

// Pausing a node stops its callbacks and actions only; its children go on.
TEST_F(FrameTest, PauseAffectsOnlyTheNodeItself)
{
    Node* layer = addNode();
    Node* menu = Node::create();
    layer->addChild(menu, 300);
    int layerTicks = 0, menuTicks = 0;
    layer->schedule("clock", [&](float) { ++layerTicks; });
    menu->schedule("clock", [&](float) { ++menuTicks; });
    layer->runAction(MoveBy::create(1, {100, 0}));
    menu->runAction(MoveBy::create(1, {100, 0}));

    step(0.25f);
    layer->pause();
    step(0.25f, 2);
    EXPECT_EQ(layerTicks, 1);
    EXPECT_EQ(menuTicks, 3);
    EXPECT_FLOAT_EQ(layer->position().x, 25);
    EXPECT_FLOAT_EQ(menu->position().x, 75);

    // Scheduled while paused, it waits as well.
    layer->scheduleOnce("later", [&](float) { ++layerTicks; }, 0);
    step(0.25f);
    EXPECT_EQ(layerTicks, 1);
    layer->resume();
    step(0.25f);
    EXPECT_EQ(layerTicks, 3);
    EXPECT_FLOAT_EQ(layer->position().x, 50);
}

// A node that is not running yet keeps its callbacks waiting until it enters.
TEST_F(FrameTest, CallbacksOfDetachedNodeWaitUntilItEnters)
{
    RefPtr<Node> request = Node::create();
    int polls = 0;
    request->scheduleUpdate();
    request->schedule("poll", [&](float) { ++polls; }, 0.1f);
    step(0.1f, 3);
    EXPECT_EQ(polls, 0);
    stage->addChild(request.get());
    step(0.1f, 3);
    EXPECT_EQ(polls, 3);
}

// Non-node targets are kept alive while scheduled; the bulk removal drops updates at 1000 and above only.
TEST_F(FrameTest, NonNodeTargetsAndBulkRemovalByPriority)
{
    bool lowGone = false, highGone = false, higherGone = false;
    auto* low = makeAutoreleased<Command>("low", log, lowGone);
    auto* high = makeAutoreleased<Command>("high", log, highGone);
    auto* higher = makeAutoreleased<Command>("higher", log, higherGone);
    Scheduler::shared().scheduleUpdateFor(low, 999);
    Scheduler::shared().scheduleUpdateFor(high, 1000);
    Scheduler::shared().scheduleUpdateFor(higher, 5000);
    step(0.1f);  // the pool drained: only the scheduler holds them
    EXPECT_THAT(log, ElementsAre("low", "high", "higher"));
    EXPECT_FALSE(highGone);

    Scheduler::shared().unscheduleAllWithMinPriority(1000);
    log.clear();
    step(0.1f);
    EXPECT_THAT(log, ElementsAre("low"));
    EXPECT_TRUE(highGone);
    EXPECT_TRUE(higherGone);
    EXPECT_FALSE(lowGone);

    Scheduler::shared().pauseTarget(low);
    log.clear();
    step(0.1f);
    EXPECT_TRUE(log.empty());
    Scheduler::shared().unscheduleUpdate(low);
    AutoreleasePool::drain();
    EXPECT_TRUE(lowGone);
}

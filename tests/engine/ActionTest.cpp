#include "FrameStep.h"

#include "engine/actions/Actions.h"
#include "engine/Value.h"

#include <gmock/gmock.h>

#include <algorithm>

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Keeps x at or below 50, like a scroll container clamping every move.
class ClampedNode : public Node {
public:
    void setPosition(const Vec2& p) override { Node::setPosition({std::min(p.x, 50.0f), p.y}); }
};

CallFunc* note(std::vector<std::string>& log, const std::string& what)
{
    return CallFunc::create([&log, what] { log.push_back(what); });
}

} // namespace

// Ease curves against their standard formulas at sample points.
TEST(EaseCurves, MatchStandardFormulas)
{
    using namespace engine::easing;
    struct Case {
        const char* name;
        float (*curve)(float);
        float at02, at05, at08;
    };
    const Case cases[] = {
        {"sineIn", sineIn, 0.0489435f, 0.2928932f, 0.6909830f},
        {"sineOut", sineOut, 0.3090170f, 0.7071068f, 0.9510565f},
        {"sineInOut", sineInOut, 0.0954915f, 0.5f, 0.9045085f},
        {"exponentialIn", exponentialIn, 0.0039062f, 0.03125f, 0.25f},
        {"exponentialOut", exponentialOut, 0.75f, 0.96875f, 0.9960938f},
        {"exponentialInOut", exponentialInOut, 0.0078125f, 0.5f, 0.9921875f},
        {"backIn", backIn, -0.0464506f, -0.0876975f, 0.2941978f},
        {"backOut", backOut, 0.7058022f, 1.0876975f, 1.0464506f},
        {"backInOut", backInOut, -0.0925557f, 0.5f, 1.0925557f},
        {"bounceIn", bounceIn, 0.06f, 0.234375f, 0.6975f},
        {"bounceOut", bounceOut, 0.3025f, 0.765625f, 0.94f},
        {"bounceInOut", bounceInOut, 0.11375f, 0.5f, 0.88625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.curve(0), 0, 1e-6);
        EXPECT_NEAR(c.curve(0.2f), c.at02, 1e-5);
        EXPECT_NEAR(c.curve(0.5f), c.at05, 1e-5);
        EXPECT_NEAR(c.curve(0.8f), c.at08, 1e-5);
        EXPECT_NEAR(c.curve(1), 1, 1e-6);
    }

    struct RateCase {
        float (*curve)(float, float);
        float t, rate, expected;
    };
    const RateCase rated[] = {
        {rateIn, 0.5f, 2, 0.25f},     {rateIn, 0.5f, 4, 0.0625f},    {rateOut, 0.25f, 2, 0.5f},
        {rateOut, 0.0625f, 4, 0.5f},  {rateInOut, 0.25f, 2, 0.125f}, {rateInOut, 0.75f, 2, 0.875f},
        {rateInOut, 0.25f, 4, 0.03125f}, {rateInOut, 1, 2, 1},       {rateIn, 0, 2, 0},
    };
    for (const RateCase& c : rated) EXPECT_NEAR(c.curve(c.t, c.rate), c.expected, 1e-6) << c.t << " rate " << c.rate;
}

// Interval actions reach their values on time, from the state at their start, and end exactly.
TEST_F(FrameTest, IntervalActionsFollowTime)
{
    struct Case {
        const char* name;
        std::function<void(Node*)> setup;
        std::function<ActionInterval*()> make;
        std::function<float(Node*)> read;
        float atHalf, atEnd;
    };
    auto x = [](Node* n) { return n->position().x; };
    auto y = [](Node* n) { return n->position().y; };
    auto sx = [](Node* n) { return n->scaleX(); };
    auto sy = [](Node* n) { return n->scaleY(); };
    auto rot = [](Node* n) { return n->rotation(); };
    auto alpha = [](Node* n) { return float(n->opacity()); };
    auto none = [](Node*) {};
    const Case cases[] = {
        {"move to", [](Node* n) { n->setPosition({10, 10}); }, [] { return MoveTo::create(1, {110, 50}); }, x, 60, 110},
        {"move to y", [](Node* n) { n->setPosition({10, 10}); }, [] { return MoveTo::create(1, {110, 50}); }, y, 30, 50},
        {"move by", [](Node* n) { n->setPosition({10, 0}); }, [] { return MoveBy::create(1, {-50, 0}); }, x, -15, -40},
        {"scale to", [](Node* n) { n->setScale(2); }, [] { return ScaleTo::create(1, 1, 0.01f); }, sy, 1.005f, 0.01f},
        {"scale by", [](Node* n) { n->setScale(2); }, [] { return ScaleBy::create(1, 3); }, sx, 4, 6},
        {"rotate by", none, [] { return RotateBy::create(1, 1440); }, rot, 720, 1440},
        {"rotate to the short way", [](Node* n) { n->setRotation(350); }, [] { return RotateTo::create(1, 10); }, rot, 360, 10},
        {"rotate to backwards", [](Node* n) { n->setRotation(-20); }, [] { return RotateTo::create(1, -100); }, rot, -60, -100},
        {"fade to", [](Node* n) { n->setOpacity(96); }, [] { return FadeTo::create(1, 255); }, alpha, 176, 255},
        {"fade out", [](Node* n) { n->setOpacity(200); }, [] { return FadeOut::create(1); }, alpha, 100, 0},
        {"fade in", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(1); }, alpha, 128, 255},
        {"ease out rate 2", none, [] { return EaseOut::create(MoveBy::create(1, {100, 0}), 2); }, x, 70.71068f, 100},
        {"ease in rate 4", none, [] { return EaseIn::create(MoveBy::create(1, {100, 0}), 4); }, x, 6.25f, 100},
        {"back out overshoots", none, [] { return EaseBackOut::create(MoveBy::create(1, {100, 0})); }, x, 108.76975f, 100},
        {"bounce out", none, [] { return EaseBounceOut::create(MoveBy::create(1, {100, 0})); }, x, 76.5625f, 100},
        {"eased fade clamps", [](Node* n) { n->setOpacity(200); }, [] { return EaseBackOut::create(FadeTo::create(1, 255)); }, alpha, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        c.setup(node);
        node->runAction(c.make());
        step(0.25f, 2);
        EXPECT_NEAR(c.read(node), c.atHalf, 1e-3);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        step(0.25f, 2);
        EXPECT_NEAR(c.read(node), c.atEnd, 1e-4);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        step(0.25f);
        EXPECT_NEAR(c.read(node), c.atEnd, 1e-4);
        node->removeFromParent();
    }

    // Speed plays the same move twice as fast.
    Node* node = addNode();
    node->runAction(Speed::create(MoveBy::create(1, {100, 0}), 2));
    step(0.125f);
    EXPECT_NEAR(node->position().x, 25, 1e-4);
    step(0.375f);
    EXPECT_NEAR(node->position().x, 100, 1e-4);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// Moves go through the node's own position setter, so a clamping node stays clamped;
// a move-by followed by its reverse returns to the start.
TEST_F(FrameTest, MovesUseTheOverridablePositionSetter)
{
    auto* clamped = makeAutoreleased<ClampedNode>();
    stage->addChild(clamped);
    clamped->runAction(MoveBy::create(1, {100, 10}));
    step(0.5f);
    EXPECT_FLOAT_EQ(clamped->position().x, 50);
    step(0.5f);
    EXPECT_FLOAT_EQ(clamped->position().x, 50);
    EXPECT_FLOAT_EQ(clamped->position().y, 10);

    Node* shaken = addNode();
    shaken->setPosition({100, 100});
    MoveBy* shake = MoveBy::create(0.05f, {8, -4});
    shaken->runAction(Sequence::create({shake, shake->reverse()}));
    step(0.05f);
    EXPECT_NEAR(shaken->position().x, 108, 1e-4);
    step(0.05f);
    EXPECT_NEAR(shaken->position().x, 100, 1e-4);
    EXPECT_NEAR(shaken->position().y, 100, 1e-4);
}

// A cubic Bézier by offsets: half way is the weighted mean of the control points; BezierTo
// ends at its absolute point.
TEST_F(FrameTest, BezierPaths)
{
    Node* node = addNode();
    node->setPosition({100, 100});
    node->runAction(BezierBy::create(1, {{0, 100}, {100, 100}, {100, 0}}));
    step(0.5f);
    EXPECT_NEAR(node->position().x, 100 + 0.375f * 0 + 0.375f * 100 + 0.125f * 100, 1e-3);
    EXPECT_NEAR(node->position().y, 100 + 0.375f * 100 + 0.375f * 100, 1e-3);
    step(0.5f);
    EXPECT_NEAR(node->position().x, 200, 1e-4);
    EXPECT_NEAR(node->position().y, 100, 1e-4);

    node->runAction(BezierTo::create(1, {{0, 0}, {0, 0}, {-40, 30}}));
    step(1);
    EXPECT_NEAR(node->position().x, -40, 1e-4);
    EXPECT_NEAR(node->position().y, 30, 1e-4);
}

// Nested sequences, spawns and repeats fire their call-backs at the right frames, once each.
TEST_F(FrameTest, SequenceSpawnRepeatNesting)
{
    Node* node = addNode();
    node->runAction(Sequence::create({
        DelayTime::create(0.5f),
        note(log, "a"),
        Spawn::create({MoveBy::create(1, {100, 0}), Sequence::create({DelayTime::create(0.5f), note(log, "b")})}),
        note(log, "c"),
        Repeat::create(Sequence::create({DelayTime::create(0.25f), note(log, "tick")}), 3),
        note(log, "end"),
    }));
    std::vector<std::string> frames;
    for (int i = 1; i <= 14; ++i) {
        log.clear();
        step(0.25f);
        for (const std::string& e : log) frames.push_back(std::to_string(i) + ":" + e);
    }
    EXPECT_THAT(frames, ElementsAre("2:a", "4:b", "6:c", "7:tick", "8:tick", "9:tick", "9:end"));
    EXPECT_NEAR(node->position().x, 100, 1e-4);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // One long frame runs everything in order, once.
    log.clear();
    node->runAction(Sequence::create({note(log, "1"), DelayTime::create(1), note(log, "2"),
                                      Repeat::create(note(log, "r"), 3), note(log, "3")}));
    step(10);
    EXPECT_THAT(log, ElementsAre("1", "2", "r", "r", "r", "3"));
}

// Repeat for ever carries the time past each round into the next.
TEST_F(FrameTest, RepeatForeverKeepsTime)
{
    Node* node = addNode();
    int rounds = 0;
    node->runAction(RepeatForever::create(
        Sequence::create({MoveBy::create(1, {10, 0}), CallFunc::create([&] { ++rounds; })})));
    step(0.3f, 12);  // 3.6 s
    EXPECT_EQ(rounds, 3);
    EXPECT_NEAR(node->position().x, 36, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

// Bringing an action to its end state: a sequence finishes (its call-back runs once) and stops;
// a repeat brings only its inner action to the end.
TEST_F(FrameTest, FinishActionForcesEndState)
{
    Node* node = addNode();
    int called = 0;
    Action* seq = node->runAction(Sequence::create({MoveTo::create(1, {100, 0}), CallFunc::create([&] { ++called; })}));
    step(0.25f);
    node->finishAction(seq);
    EXPECT_FLOAT_EQ(node->position().x, 100);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    step(1);
    EXPECT_EQ(called, 1);

    Action* spin = node->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    step(1.5f);
    EXPECT_NEAR(node->rotation(), 135, 1e-3);
    node->finishAction(spin);
    EXPECT_NEAR(node->rotation(), 180, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    node->setPosition({0, 0});
    Action* hops = node->runAction(Repeat::create(MoveBy::create(1, {10, 0}), 3));
    step(1.5f);
    EXPECT_NEAR(node->position().x, 15, 1e-4);
    node->finishAction(hops);
    EXPECT_NEAR(node->position().x, 20, 1e-4);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// A cached action runs on several nodes through copies, and again after it ended.
TEST_F(FrameTest, CachedActionsAreCopiedPerNode)
{
    RefPtr<Action> cached = Sequence::create({MoveBy::create(1, {100, 0}), ScaleTo::create(0, 2)});
    Node* a = addNode();
    Node* b = addNode();
    Action* onA = a->runAction(cached.get());
    Action* onB = b->runAction(cached.get());
    EXPECT_EQ(onA, cached.get());
    EXPECT_NE(onB, onA);
    step(0.5f);
    EXPECT_FLOAT_EQ(a->position().x, 50);
    EXPECT_FLOAT_EQ(b->position().x, 50);
    step(0.5f);
    EXPECT_FLOAT_EQ(b->scale(), 2);

    a->runAction(cached.get());
    step(1);
    EXPECT_FLOAT_EQ(a->position().x, 200);

    // An explicit copy is independent of its original.
    Action* copy = cached->clone();
    EXPECT_NE(copy, cached.get());
    Node* c = addNode();
    c->runAction(copy);
    step(1);
    EXPECT_FLOAT_EQ(c->position().x, 100);
}

// Counting, tags, and stopping; a stopped action leaves the node where it was.
TEST_F(FrameTest, RunningActionsCountTagsAndStop)
{
    Node* node = addNode();
    Action* move = MoveBy::create(1, {100, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(RotateBy::create(1, 90));
    Action* fade = node->runAction(FadeOut::create(1));
    EXPECT_EQ(node->numberOfRunningActions(), 3u);
    EXPECT_EQ(node->actionByTag(7), move);
    EXPECT_EQ(node->actionByTag(8), nullptr);

    step(0.5f);
    node->stopActionByTag(7);
    node->stopAction(fade);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    step(0.5f);
    EXPECT_FLOAT_EQ(node->position().x, 50);
    EXPECT_EQ(node->opacity(), 128);
    EXPECT_NEAR(node->rotation(), 90, 1e-4);

    // Stopping another node's action through this node does nothing.
    Node* other = addNode();
    Action* otherMove = other->runAction(MoveBy::create(1, {1, 0}));
    node->stopAction(otherMove);
    EXPECT_EQ(other->numberOfRunningActions(), 1u);
    other->stopAllActions();
    EXPECT_EQ(other->numberOfRunningActions(), 0u);
}

// Call-backs get nothing, the node, or the object (kept alive by the action); remove-self
// stops the rest of its sequence; show and hide switch visibility.
TEST_F(FrameTest, CallbacksRemoveSelfShowHide)
{
    Node* node = addNode();
    Node* seen = nullptr;
    std::string object;
    String* text = String::create("selected");
    node->runAction(Sequence::create({
        Hide::create(),
        CallFuncN::create([&](Node* n) { seen = n; }),
        CallFuncO::create([&](Ref* o) { object = static_cast<String*>(o)->value(); }, text),
        CallFunc::create(nullptr),
        DelayTime::create(0.5f),
    }));
    AutoreleasePool::drain();  // the object now lives only through the action
    step(0.25f);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(seen, node);
    EXPECT_EQ(object, "selected");

    node->runAction(Sequence::create({Show::create(), DelayTime::create(0.5f), RemoveSelf::create(),
                                      note(log, "after removal")}));
    step(0.25f);
    EXPECT_TRUE(node->isVisible());
    step(0.25f);
    EXPECT_EQ(stage->childCount(), 0u);
    EXPECT_TRUE(log.empty());
}

// A completion call-back keeps the object it calls into alive until the action has gone.
TEST_F(FrameTest, CompletionCallbackKeepsItsObjectAlive)
{
    struct Command : Ref {
        explicit Command(bool& gone) : gone_(gone) {}
        ~Command() override { gone_ = true; }
        void finished() { ++calls; }
        int calls = 0;
        bool& gone_;
    };
    bool gone = false;
    auto* command = makeAutoreleased<Command>(gone);
    int calls = 0;
    Node* node = addNode();
    CallFunc* done = CallFunc::create(
        [command, &calls] {
            command->finished();
            calls = command->calls;
        },
        command);
    node->runAction(Sequence::create({DelayTime::create(0.5f), done}));
    step(0.25f);
    EXPECT_FALSE(gone);
    step(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gone);
}

// A call-back may stop every action of its node, its own included, and start new ones: the
// stopped ones do nothing more, the new ones start with the next frame.
TEST_F(FrameTest, CallbackMayStopAndReplaceItsOwnActions)
{
    Node* node = addNode();
    node->runAction(MoveBy::create(1, {0, 100}));
    node->runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(0.25f),
        CallFuncN::create([&](Node* n) {
            log.push_back("switch");
            n->stopAllActions();
            n->runAction(MoveBy::create(0.5f, {100, 0}));
        }),
        note(log, "never"),
    })));
    step(0.25f);
    EXPECT_THAT(log, ElementsAre("switch"));
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_NEAR(node->position().y, 25, 1e-4);
    EXPECT_NEAR(node->position().x, 0, 1e-4);
    step(0.25f);
    EXPECT_NEAR(node->position().x, 50, 1e-4);
    EXPECT_NEAR(node->position().y, 25, 1e-4);
    EXPECT_THAT(log, ElementsAre("switch"));
}

// Reverses play backwards: a sequence in the opposite order, a spawn with its shorter parts
// waiting so that all end together; absolute actions have none.
TEST_F(FrameTest, ReversesPlayBackwards)
{
    Node* node = addNode();
    ActionInterval* out = Spawn::create({MoveBy::create(1, {100, 0}), RotateBy::create(0.5f, 90)});
    node->runAction(Sequence::create({out, out->reverse()}));
    step(1);
    EXPECT_NEAR(node->position().x, 100, 1e-4);
    EXPECT_NEAR(node->rotation(), 90, 1e-4);
    step(0.5f);
    EXPECT_NEAR(node->position().x, 50, 1e-4);
    EXPECT_NEAR(node->rotation(), 90, 1e-4);  // the turn waits for the last half
    step(0.5f);
    EXPECT_NEAR(node->position().x, 0, 1e-4);
    EXPECT_NEAR(node->rotation(), 0, 1e-4);

    Sequence* there = Sequence::create({MoveBy::create(0.5f, {10, 0}), RotateBy::create(0.5f, 90)});
    node->runAction(there->reverse());
    step(0.5f);
    EXPECT_NEAR(node->rotation(), -90, 1e-4);
    EXPECT_NEAR(node->position().x, 0, 1e-4);
    step(0.5f);
    EXPECT_NEAR(node->position().x, -10, 1e-4);

    EXPECT_EQ(MoveTo::create(1, {0, 0})->reverse(), nullptr);
    EXPECT_EQ(Sequence::create({MoveBy::create(1, {1, 0}), MoveTo::create(1, {0, 0})})->reverse(), nullptr);
    EXPECT_EQ(ScaleBy::create(1, 0)->reverse(), nullptr);
}

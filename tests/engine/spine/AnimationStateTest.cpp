#include "tests/engine/spine/SpineFixture.h"

#include "engine/spine/AnimationState.h"
#include "engine/spine/SkeletonJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine::spine;

namespace {

constexpr int kArm = 2;
constexpr int kBody = 1;

class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        data_ = loadSkeletonJson(spine_fixture::kSkeletonJson, &error);
        ASSERT_TRUE(data_) << error;
        skeleton_ = std::make_unique<Skeleton>(data_);
        state_ = std::make_unique<AnimationState>(data_);
        state_->setEventListener([this](TrackEntry& entry, const Event& event) {
            log_.push_back(event.name() + "@" + entry.animationName() + ":" + std::to_string(frame_));
        });
    }

    // Steps whole frames of 1/64 s (exact in binary, so key times fall on frames) and poses
    // the skeleton.
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ++frame_;
            state_->update(1.0f / 64);
        }
        state_->apply(*skeleton_);
    }
    float rotation(int bone) const { return skeleton_->bones()[static_cast<size_t>(bone)].rotation; }
    void logEnd(const TrackEntryPtr& entry)
    {
        entry->setEndListener([this](TrackEntry& e) { log_.push_back("end " + e.animationName() + ":" + std::to_string(frame_)); });
    }

    std::shared_ptr<SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    std::vector<std::string> log_;
    int frame_ = 0;
};

} // namespace

TEST_F(AnimationStateTest, IdleLoopsWithoutEnding)
{
    TrackEntryPtr idle = state_->setAnimation(0, "idle", true);
    ASSERT_TRUE(idle);
    logEnd(idle);
    run(80); // 1.25 s: a quarter into the second run
    EXPECT_NEAR(rotation(kArm), 15, 0.01);
    EXPECT_NEAR(idle->trackTime(), 1.25, 1e-4);
    EXPECT_EQ(state_->current(0), idle);
    EXPECT_TRUE(log_.empty());
    EXPECT_FALSE(state_->setAnimation(0, "missing", true));
    EXPECT_FALSE(state_->setAnimation(4, "idle", true));
    EXPECT_EQ(state_->current(0), idle);
}

// An attack queued on track 1 over the idle: it poses the arm while it plays, fires "hit" at
// 0.25 s and its end listener at 0.5 s, then the queued "win" takes over 0.8 s after its start.
TEST_F(AnimationStateTest, QueuedAttackFiresHitAndEndsAfterItsDuration)
{
    state_->setAnimation(0, "idle", true);
    TrackEntryPtr attack = state_->addAnimation(1, "attack", false, 0);
    ASSERT_TRUE(attack);
    logEnd(attack);
    TrackEntryPtr win = state_->addAnimation(1, "win", true, 0.8f);
    logEnd(win);
    EXPECT_EQ(state_->current(1), attack);

    run(16); // 0.25 s
    EXPECT_EQ(log_, (std::vector<std::string>{"hit@attack:16"}));
    EXPECT_NEAR(rotation(kArm), 45, 0.01); // track 1 keys the arm over the idle
    run(16); // 0.5 s
    EXPECT_EQ(log_, (std::vector<std::string>{"hit@attack:16", "end attack:32"}));
    EXPECT_TRUE(attack->hasEnded());
    EXPECT_EQ(state_->current(1), attack) << "a finished entry holds its last pose until replaced";
    EXPECT_NEAR(rotation(kArm), 90, 0.01);

    run(19); // 0.797 s
    EXPECT_EQ(state_->current(1), attack);
    run(1); // 0.8125 s
    EXPECT_EQ(state_->current(1), win);
    EXPECT_EQ(log_.size(), 2u) << "the end listener runs once";
    state_->clearTrack(1);
    EXPECT_EQ(log_.back(), "end win:52");
    EXPECT_FALSE(state_->current(1));
}

// The new animation fades in over the 0.2 s default mix: a bone both key crossfades, a bone
// only the old one keys returns to its setup pose by the same fraction.
TEST_F(AnimationStateTest, MixingCrossfadesOverTheMixDuration)
{
    state_->setAnimation(0, "pose_a", true);
    run(1);
    EXPECT_NEAR(rotation(kArm), 0, 1e-4);
    EXPECT_NEAR(rotation(kBody), 40, 1e-4);
    TrackEntryPtr b = state_->setAnimation(0, "pose_b", true);
    EXPECT_FLOAT_EQ(b->mixDuration(), 0.2f);
    run(8); // 0.125 s: 5/8 of the way
    EXPECT_NEAR(rotation(kArm), 37.5, 0.01);
    EXPECT_NEAR(rotation(kBody), 15, 0.01);
    run(5); // past 0.2 s
    EXPECT_NEAR(rotation(kArm), 60, 0.01);
    EXPECT_NEAR(rotation(kBody), 0, 0.01);
    run(8);
    EXPECT_NEAR(rotation(kArm), 60, 0.01);

    state_->setDefaultMix(0);
    state_->setAnimation(0, "pose_a", true);
    run(1);
    EXPECT_NEAR(rotation(kArm), 0, 1e-4) << "no mix: the change is immediate";
}

TEST_F(AnimationStateTest, DelayTimeScaleAndSeekingToTheEnd)
{
    // A delayed entry on an empty track poses nothing until its delay has passed.
    TrackEntryPtr late = state_->addAnimation(2, "pose_b", true, 0.2f);
    run(12);
    EXPECT_TRUE(late->isDelayed());
    EXPECT_NEAR(rotation(kArm), 0, 1e-4);
    run(1);
    EXPECT_FALSE(late->isDelayed());
    EXPECT_NEAR(rotation(kArm), 60, 1e-4);
    state_->clearTrack(2);

    TrackEntryPtr slow = state_->setAnimation(1, "idle", true);
    slow->setTimeScale(0.5f);
    run(32);
    EXPECT_NEAR(slow->trackTime(), 0.25, 1e-4);

    // Seeking an attack to its end shows its last pose and ends it without firing its events.
    // (The track is cleared first so that no crossfade from the idle softens the pose.)
    state_->clearTrack(1);
    TrackEntryPtr attack = state_->setAnimation(1, "attack", false);
    logEnd(attack);
    attack->setTrackTime(attack->animationEnd());
    run(1);
    EXPECT_NEAR(rotation(kArm), 90, 0.01);
    EXPECT_EQ(log_, (std::vector<std::string>{"end attack:" + std::to_string(frame_)}));
}

TEST_F(AnimationStateTest, EventsFireOncePerRunOfALoop)
{
    state_->setAnimation(0, "walk", true);
    run(63); // just short of 1 s: steps at 0 and 0.5
    EXPECT_EQ(log_, (std::vector<std::string>{"step@walk:1", "step@walk:32"}));
    log_.clear();
    state_->update(1.0f); // one big step over a whole run: 1.0 (next run's 0) and 1.5
    EXPECT_EQ(log_.size(), 2u);
}

// Listeners run after the state has changed and may change it again; replaced, cleared and
// dropped entries all get their end call exactly once.
TEST_F(AnimationStateTest, ListenersMayChangeTheState)
{
    TrackEntryPtr first = state_->setAnimation(1, "attack", false);
    TrackEntryPtr queued = state_->addAnimation(1, "win", false, 5);
    logEnd(queued);
    TrackEntryPtr replacement;
    first->setEndListener([&](TrackEntry&) { replacement = state_->setAnimation(1, "pose_b", false); });
    run(32);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(state_->current(1), replacement);
    EXPECT_EQ(log_, (std::vector<std::string>{"hit@attack:16", "end win:32"}));

    // Replacing before the end also ends the old entry; a kept entry no longer matches.
    TrackEntryPtr kept = state_->current(1);
    int ends = 0;
    kept->setEndListener([&](TrackEntry&) { ++ends; });
    state_->setAnimation(1, "idle", true);
    EXPECT_NE(state_->current(1), kept);
    run(60);
    EXPECT_EQ(ends, 1);

    // The event listener may replace itself.
    log_.clear();
    int replacedCalls = 0;
    state_->setEventListener([&](TrackEntry&, const Event&) {
        ++replacedCalls;
        state_->setEventListener(nullptr);
    });
    state_->setAnimation(2, "walk", true);
    run(60);
    EXPECT_EQ(replacedCalls, 1);
    EXPECT_TRUE(log_.empty());
}

TEST_F(AnimationStateTest, SlotColourAttachmentAndDrawOrderKeys)
{
    state_->setAnimation(0, "fade", false);
    run(16); // 0.25 s
    EXPECT_NEAR(skeleton_->slots()[0].color.a, 0.75, 0.01);
    EXPECT_TRUE(skeleton_->slots()[1].attachment);
    EXPECT_EQ(skeleton_->drawOrder(), (std::vector<int>{0, 1}));
    run(16); // 0.5 s
    EXPECT_FALSE(skeleton_->slots()[1].attachment);
    EXPECT_EQ(skeleton_->drawOrder(), (std::vector<int>{1, 0}));
    state_->clearTrack(0);
    state_->apply(*skeleton_);
    EXPECT_TRUE(skeleton_->slots()[1].attachment) << "back to the setup pose";
    EXPECT_FLOAT_EQ(skeleton_->slots()[0].color.a, 1);
}

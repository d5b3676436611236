// Movies of a story: the script waits for their end, a tap ends them, missing or broken files
// do not hold the story.
#include "tests/script/story/StoryFixture.h"

#include "engine/video/MovieNode.h"
#include "tests/support/SampleContent.h"

#include <chrono>
#include <filesystem>

namespace storytest {
namespace {

class MovieTest : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        std::filesystem::copy_file(testsupport::sampleContentDir() / "serve" / "story_sample" / "op.mp4", dir->path() / "op.mp4");
        dir->write("broken.mp4", "this is no movie at all");
    }
    bool play(const std::string& file, bool skip = false)
    {
        return start({{"s1", "@@movie{\"file\":\"" + file + "\"}\n\tafter\n"}}, [skip](ScriptLauncher* l) {
            l->setTextSpeed(0);
            if (skip) l->setSkipMode(true);
        });
    }
    engine::MovieNode* movie() const { return dynamic_cast<engine::MovieNode*>(findKind(scene, "MovieNode")); }
    // Real seconds until the message after the movie shows, or −1.
    double secondsUntilAfter(double limit)
    {
        auto begin = std::chrono::steady_clock::now();
        if (!playUntil([&] { return message() == "after\n"; }, limit)) return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
};

TEST_F(MovieTest, TheScriptWaitsForTheMovieEvenInSkipMode)
{
    ASSERT_TRUE(play("op.mp4", true));
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::MoviePlaying);
    ASSERT_TRUE(movie());
    double seconds = secondsUntilAfter(20);
    // The three-second movie played to its end, decoded frame by frame.
    EXPECT_GT(seconds, 2.0);
    EXPECT_FALSE(movie());
}

TEST_F(MovieTest, ATapEndsIt)
{
    ASSERT_TRUE(start({{"s1", "@@movie{\"file\":\"op.mp4\"}\n\tafter\n@@message\n\tnext\n"}},
                      [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    engine::RefPtr<engine::MovieNode> node(movie());
    ASSERT_TRUE(node);
    ASSERT_TRUE(playUntil([&] { return node->framesShown() > 2; }, 10));
    EXPECT_EQ(message(), "");
    tapCentre();
    EXPECT_TRUE(node->hasEnded());
    double seconds = secondsUntilAfter(2);
    EXPECT_GE(seconds, 0);
    EXPECT_LT(seconds, 1.0);
    // The tap ended the movie only; it did not also advance the script.
    driver.advanceFrames(30);
    EXPECT_EQ(message(), "after\n");
}

TEST_F(MovieTest, MissingBrokenOrOutsideFilesGoOnAtOnce)
{
    for (const char* file : {"missing.mp4", "broken.mp4", "../op.mp4", ""}) {
        SCOPED_TRACE(file);
        if (host) host->removeFromParent();
        ASSERT_TRUE(play(file));
        double seconds = secondsUntilAfter(5);
        EXPECT_GE(seconds, 0);
        EXPECT_LT(seconds, 1.5);
    }
}

TEST_F(MovieTest, LeavingTheSceneEndsTheMovie)
{
    ASSERT_TRUE(play("op.mp4"));
    engine::RefPtr<engine::MovieNode> node(movie());
    ASSERT_TRUE(node);
    int ends = 0;
    node->setEndHandler([&](engine::MovieNode::End how) {
        ++ends;
        EXPECT_EQ(how, engine::MovieNode::End::Skipped);
    });
    node->removeFromParent();
    EXPECT_EQ(ends, 1);
    node->stop();
    EXPECT_EQ(ends, 1);
}

} // namespace
} // namespace storytest

/*
 * Tests three bridges between the game and its device: the device identifier, the push token and
 * the video player. They share one pattern: an answer reaches its listener through a notification
 * or a handler, and for identifiers and movies this happens on a later step, never inside the
 * request. The tests therefore move the scheduler or the main-thread queue on by hand and count
 * what arrives. The bridges, FileUtils and the notification center keep their state between tests,
 * so each test puts back the handlers and paths it has set.
 */
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scheduler.h"
#include "engine/Value.h"
#include "platform/GcmTokenBridge.h"
#include "platform/MainThread.h"
#include "platform/OpenUDIDBridge.h"
#include "platform/TKSVideoPlayerBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace engine;

namespace {

// Has no content of its own. Its address is the key under which the fixture registers and later
// removes its observer.
struct Observer : Ref {};

class DeviceBridgesTest : public ::testing::Test {
protected:
    // The process id in the directory name keeps test programs running side by side apart. The
    // directory is emptied first, so no identifier from an earlier run can be read back.
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("gdt_platform_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        FileUtils::shared().reset();
        ASSERT_TRUE(FileUtils::shared().setWritablePath(dir.string()));
        NotificationCenter::shared().addObserver(
            &observer, [this](Ref* object) {
                // An object of another type is recorded under a marker text, so it shows up as a
                // failed comparison and not as a crash.
                auto* text = dynamic_cast<String*>(object);
                received.push_back(text ? text->value() : "<not a String>");
            },
            OpenUDIDBridge::kNotification);
    }
    // The callback holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override
    {
        NotificationCenter::shared().removeAllObservers(&observer);
        FileUtils::shared().reset();
        std::filesystem::remove_all(dir);
    }
    // Plays whole frames of 1/60 second. The pool is drained after each update, so objects
    // released automatically do not outlive their frame.
    static void step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Scheduler::shared().update(1.0f / 60);
            AutoreleasePool::drain();
        }
    }

    std::filesystem::path dir;
    Observer observer;
    std::vector<std::string> received;
};

} // namespace

// The identifier arrives at a later step, never inside the request, and is the same on the
// next run (read back from the writable directory).
TEST_F(DeviceBridgesTest, DeviceIdentifierIsAsynchronousAndPersists)
{
    OpenUDIDBridge::value();
    EXPECT_TRUE(received.empty());
    step();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), 32u);

    std::ifstream file(dir / OpenUDIDBridge::kFileName);
    std::string stored;
    file >> stored;
    EXPECT_EQ(stored, received[0]);

    // The reset makes FileUtils forget its directory, which stands for a restart of the game. The
    // file itself stays on disk.
    FileUtils::shared().reset();
    ASSERT_TRUE(FileUtils::shared().setWritablePath(dir.string()));
    OpenUDIDBridge::value();
    step();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], received[0]);
}

TEST_F(DeviceBridgesTest, DamagedIdentifierFileIsReplaced)
{
    // The stored text has neither the length of an identifier nor its form. The second call below
    // must return the same value as the first, so the replacement is kept and not made anew each
    // time.
    std::ofstream(dir / OpenUDIDBridge::kFileName) << "../../x\n";
    std::string fresh = OpenUDIDBridge::storedIdentifier();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_EQ(OpenUDIDBridge::storedIdentifier(), fresh);
}

// An empty answer asks again, but only a bounded number of times; a later request works.
TEST_F(DeviceBridgesTest, EmptyIdentifierAsksAgainBoundedly)
{
    FileUtils::shared().reset();  // no writable directory: every answer is empty
    OpenUDIDBridge::openUDIDCallback("");
    // Runs five steps more than the number of retries, so they are used up before the directory
    // comes back.
    step(OpenUDIDBridge::kMaxRetries + 5);
    // With a directory again, a retry still waiting would now get a real identifier and be
    // received, which is how endless asking would show.
    ASSERT_TRUE(FileUtils::shared().setWritablePath(dir.string()));
    step(3);
    EXPECT_TRUE(received.empty()) << "still asking after the retries ran out";

    OpenUDIDBridge::value();
    step();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].size(), 32u);
}

// A token that comes before the game state listens is kept and handed over later.
TEST(GcmTokenBridgeTest, EarlyTokenIsHeldForTheHandler)
{
    // Clears a handler left from elsewhere, since the first token is only held back while nobody
    // listens.
    GcmTokenBridge::setTokenHandler({});
    GcmTokenBridge::gcmTokenCallback("tok-1");
    EXPECT_EQ(GcmTokenBridge::pendingToken(), "tok-1");
    std::vector<std::string> stored;
    GcmTokenBridge::setTokenHandler([&](const std::string& t) { stored.push_back(t); });
    GcmTokenBridge::gcmTokenCallback("tok-2");
    // Setting the handler delivers the held token at once, so "tok-1" comes before "tok-2", and
    // nothing stays pending afterwards.
    EXPECT_EQ(stored, (std::vector<std::string>{"tok-1", "tok-2"}));
    EXPECT_TRUE(GcmTokenBridge::pendingToken().empty());
    // The handler refers to a local variable, so it must not stay registered after the test.
    GcmTokenBridge::setTokenHandler({});
}

// Every movie ends exactly once, at a later step: with no player, with a missing file, and
// after a real player program exits.
TEST(VideoPlayerBridgeTest, EveryMovieEndsExactlyOnce)
{
    int ends = 0;
    TKSVideoPlayerBridge::setEndHandler([&] { ++ends; });
    auto movie = std::filesystem::temp_directory_path() / ("gdt_movie_" + std::to_string(::getpid()) + ".mp4");
    // The file only has to exist, because the player used below never reads it.
    std::ofstream(movie) << "not really a movie";

    TKSVideoPlayerBridge::setPlayersEnabled(false);
    TKSVideoPlayerBridge::playVideo(movie.string());
    EXPECT_EQ(ends, 0);
    Scheduler::shared().update(1.0f / 60);
    EXPECT_EQ(ends, 1);

    TKSVideoPlayerBridge::setPlayersEnabled(true);
    // "true" is the standard Unix program that exits at once with success, so it acts as a player
    // whose movie is over immediately.
    TKSVideoPlayerBridge::setPlayerCommand({"true"});
    TKSVideoPlayerBridge::playVideo("/nonexistent/movie.mp4");
    Scheduler::shared().update(1.0f / 60);
    EXPECT_EQ(ends, 2);

    TKSVideoPlayerBridge::playVideo(movie.string());
    EXPECT_EQ(TKSVideoPlayerBridge::moviesPlaying(), 1);
    // The program ends in real time, not in scheduler time, so the loop sleeps between updates. It
    // stops at the third end or after 500 rounds, which is at least one second.
    for (int i = 0; i < 500 && ends < 3; ++i) {
        Scheduler::shared().update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(ends, 3);
    // One more update would bring out a second end for the same movie.
    Scheduler::shared().update(1.0f / 60);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(TKSVideoPlayerBridge::moviesPlaying(), 0);

    // A program that cannot be started must still end the movie, or the game would wait for it for
    // ever.
    TKSVideoPlayerBridge::setPlayerCommand({"gdt-no-such-player"});
    TKSVideoPlayerBridge::playVideo(movie.string());
    Scheduler::shared().update(1.0f / 60);
    EXPECT_EQ(ends, 4);

    TKSVideoPlayerBridge::setPlayerCommand({});
    TKSVideoPlayerBridge::setEndHandler({});
    std::filesystem::remove(movie);
}

// A movie stops the frame loop; the shell's own pump still delivers its end.
TEST(VideoPlayerBridgeTest, EndArrivesWhileTheFrameLoopIsStopped)
{
    int ends = 0;
    TKSVideoPlayerBridge::setEndHandler([&] { ++ends; });
    TKSVideoPlayerBridge::setPlayersEnabled(false);
    TKSVideoPlayerBridge::playVideo("/nonexistent/movie.mp4");
    EXPECT_EQ(ends, 0);
    // Only the queue is pumped and the scheduler is not updated, as when no frames are running.
    // The queue must then be empty, so the end is not delivered again later.
    main_thread::pump();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(main_thread::pendingCount(), 0u);
    TKSVideoPlayerBridge::setPlayersEnabled(true);
    TKSVideoPlayerBridge::setEndHandler({});
}

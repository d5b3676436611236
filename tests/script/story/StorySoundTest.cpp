// Music and sound effects of a story, as the audio engine is asked to play them.
#include "tests/script/story/StoryFixture.h"

#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioRecorder.h"

#include <cstdint>
#include <fstream>

namespace storytest {
namespace {

namespace rec = engine::audio_recorder;

// Seconds of silence as 16-bit mono WAV.
void writeSilence(const testsupport::TempDir& dir, const std::string& name, int seconds)
{
    // One second is 22050 samples of two bytes, so four seconds give 176400 bytes of sound.
    const uint32_t rate = 22050, bytes = rate * 2 * uint32_t(seconds);
    std::ofstream out(dir.file(name), std::ios::binary);
    // The numbers are written in the machine's own byte order, which matches WAV on little-endian
    // machines.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The size in a RIFF header leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format
    // block and 8 for the data block's header make 36, plus the sound.
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
}

// Looks at sound from two sides: the recorder tells what the engine was asked to do, and the
// engine itself tells what is playing and how loud.
class SoundTest : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        writeSilence(*dir, "bgm.wav", 4);
        writeSilence(*dir, "bgm2.wav", 4);
        writeSilence(*dir, "se.wav", 1);
        rec::start();
    }
    void TearDown() override
    {
        // Recording ends first, so the stops that clean up are not recorded. Music and effects
        // belong to the shared engine and have to be stopped by hand.
        rec::stop();
        engine::AudioEngine::shared().stopBackgroundMusic();
        engine::AudioEngine::shared().stopAllEffects();
        StoryTest::TearDown();
    }
    bool play(const std::string& scene)
    {
        return start({{"s1", scene}}, [](ScriptLauncher* l) { l->setTextSpeed(0); });
    }
    // Returns a copy in the order of the calls. A list taken earlier does not grow, so tests ask
    // again after each step.
    std::vector<rec::Call> calls(const std::string& op) const
    {
        std::vector<rec::Call> out;
        for (const rec::Call& c : rec::calls())
            if (c.op == op) out.push_back(c);
        return out;
    }
    float musicVolume() const { return engine::AudioEngine::shared().backgroundMusicVolume(); }
};

// Naming the music that already plays must not start it again: after two sound commands there is
// one music call, and only the volume has moved from 1.0 to 0.5. Another file does start anew.
TEST_F(SoundTest, TheSameFileTwiceOnlyChangesTheVolume)
{
    ASSERT_TRUE(play("@@sound{\"file\":\"bgm.wav\",\"volume\":1.0}\n@@sound{\"file\":\"bgm.wav\",\"volume\":0.5}\n\tdone\n"
                     "@@sound{\"file\":\"bgm2.wav\"}\n\tother\n"));
    EXPECT_EQ(message(), "done\n");
    ASSERT_EQ(calls("music").size(), 1u);
    EXPECT_TRUE(calls("music")[0].loop);
    EXPECT_FLOAT_EQ(musicVolume(), 0.5f);
    EXPECT_TRUE(engine::AudioEngine::shared().isBackgroundMusicPlaying());
    EXPECT_EQ(launcher()->bgmFile, "bgm.wav");
    tapCentre();
    ASSERT_EQ(calls("music").size(), 2u);
    EXPECT_NE(calls("music")[1].path.find("bgm2.wav"), std::string::npos);
    // No volume given: the story's music volume.
    EXPECT_FLOAT_EQ(musicVolume(), 1.0f);
}

// Without a time the fade takes half a second, or 30 frames. After 15 the volume is halfway from
// 1.0 to 0.2, at 0.6; after 31 it has arrived, and ten more frames show that it stays there.
TEST_F(SoundTest, SoundfadeChangesTheVolumeWhileTheScriptGoesOn)
{
    ASSERT_TRUE(play("@@sound{\"file\":\"bgm.wav\"}\n@@soundfade{\"volume\":0.2}\n\tdone\n"));
    EXPECT_EQ(message(), "done\n");
    EXPECT_FLOAT_EQ(musicVolume(), 1.0f);
    driver.advanceFrames(15);
    EXPECT_NEAR(musicVolume(), 0.6f, 0.03f);
    driver.advanceFrames(16);
    EXPECT_FLOAT_EQ(musicVolume(), 0.2f);
    driver.advanceFrames(10);
    EXPECT_FLOAT_EQ(musicVolume(), 0.2f);
}

// The fade runs from 0.8 to 0.4 in 1000 ms, so 30 frames give 0.6 and 62 are past the end.
TEST_F(SoundTest, SoundfadeOnAnEffectAndOnAnUnknownTarget)
{
    ASSERT_TRUE(play("@@se{\"file\":\"se.wav\",\"id\":\"wind\",\"ambient\":true,\"volume\":0.8}\n"
                     "@@soundfade{\"target\":\"nobody\",\"volume\":0.1,\"time\":100}\n"
                     "@@soundfade{\"target\":\"wind\",\"volume\":0.4,\"time\":1000}\n\tdone\n"));
    EXPECT_EQ(message(), "done\n");
    auto effects = calls("effect");
    ASSERT_EQ(effects.size(), 1u);
    unsigned id = effects[0].id;
    EXPECT_FLOAT_EQ(effects[0].volume, 0.8f);
    driver.advanceFrames(30);
    EXPECT_NEAR(engine::AudioEngine::shared().effectVolume(id), 0.6f, 0.03f);
    driver.advanceFrames(32);
    EXPECT_FLOAT_EQ(engine::AudioEngine::shared().effectVolume(id), 0.4f);
    // The fade for the unknown target must be dropped and not land on some other effect.
    for (const rec::Call& c : calls("effectVolume")) EXPECT_EQ(c.id, id);
}

// The effects are told apart by the order in which they started: 0 is wind, 1 the one played three
// times, 2 and 3 are a and b. A stop with an id ends that one only; a stop without one ends both a
// and b.
TEST_F(SoundTest, AmbientLoopsUntilSestopAndPlayCountReachesTheEngine)
{
    ASSERT_TRUE(play("@@se{\"file\":\"se.wav\",\"id\":\"wind\",\"ambient\":true}\n@@se{\"file\":\"se.wav\",\"playCount\":3}\n\tplaying\n"
                     "@@sestop{\"id\":\"wind\"}\n\tstopped\n@@se{\"file\":\"se.wav\",\"id\":\"a\",\"ambient\":true}\n"
                     "@@se{\"file\":\"se.wav\",\"id\":\"b\",\"ambient\":true}\n\ttwo\n@@sestop\n\tnone\n"));
    auto effects = calls("effect");
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_TRUE(effects[0].loop);
    EXPECT_FALSE(effects[1].loop);
    EXPECT_EQ(effects[1].playCount, 3);
    unsigned wind = effects[0].id;
    driver.advanceFrames(120);  // longer than the sound itself
    EXPECT_TRUE(engine::AudioEngine::shared().isEffectPlaying(wind));
    tapCentre();
    EXPECT_EQ(message(), "stopped\n");
    EXPECT_FALSE(engine::AudioEngine::shared().isEffectPlaying(wind));
    // The launcher must also forget a stopped effect, or its id would still count as playing.
    EXPECT_FALSE(launcher()->playingSounds->has("wind"));
    tapCentre();
    EXPECT_EQ(message(), "two\n");
    auto both = calls("effect");
    ASSERT_EQ(both.size(), 4u);
    tapCentre();
    EXPECT_EQ(message(), "none\n");
    EXPECT_FALSE(engine::AudioEngine::shared().isEffectPlaying(both[2].id));
    EXPECT_FALSE(engine::AudioEngine::shared().isEffectPlaying(both[3].id));
    EXPECT_TRUE(launcher()->playingSounds->empty());
}

TEST_F(SoundTest, StoppingTheStoryStopsItsSound)
{
    ASSERT_TRUE(play("@@sound{\"file\":\"bgm.wav\"}\n@@se{\"file\":\"se.wav\",\"id\":\"wind\",\"ambient\":true}\n\tdone\n"));
    // Here at() throws if no effect was recorded, so the test fails instead of reading past the
    // end.
    unsigned wind = calls("effect").at(0).id;
    launcher()->stopLauncher();
    EXPECT_FALSE(engine::AudioEngine::shared().isBackgroundMusicPlaying());
    EXPECT_FALSE(engine::AudioEngine::shared().isEffectPlaying(wind));
}

// The script goes on to its message, and the recorder stays empty: these names are dropped before
// the engine is asked to play anything.
TEST_F(SoundTest, FilesOutsideTheStoryFolderAreNotPlayed)
{
    ASSERT_TRUE(play("@@se{\"file\":\"../se.wav\"}\n@@se{\"file\":\"/etc/passwd\"}\n@@sound{\"file\":\"../bgm.wav\"}\n\tdone\n"));
    EXPECT_EQ(message(), "done\n");
    EXPECT_TRUE(calls("effect").empty());
    EXPECT_TRUE(calls("music").empty());
}

} // namespace
} // namespace storytest

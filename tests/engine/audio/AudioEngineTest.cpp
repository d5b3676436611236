#include "engine/FileUtils.h"
#include "engine/audio/AudioEngine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// Each test process has its own folder: ctest runs them in parallel.
std::filesystem::path toneDirectory()
{
    auto dir = std::filesystem::temp_directory_path() / ("gdt_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A short mono sine written as a 16-bit PCM WAV, so the tests need no sound files.
std::filesystem::path writeTone(const std::string& name, int milliseconds)
{
    const uint32_t rate = 22050;
    const uint32_t samples = rate * static_cast<uint32_t>(milliseconds) / 1000;
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    auto path = toneDirectory() / name;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t dataBytes = samples * 2;
    out.write("RIFF", 4); u32(36 + dataBytes); out.write("WAVE", 4);
    out.write("fmt ", 4); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    out.write("data", 4); u32(dataBytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), dataBytes);
    return path;
}

// The dummy driver plays in real time: wait, bounded, for a condition the mixer reaches.
template <class Condition>
bool waitFor(Condition done, int limitMs = 3000)
{
    for (int waited = 0; waited < limitMs; waited += 5) {
        if (done())
            return true;
        SDL_Delay(5);
    }
    return done();
}

class AudioEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        shortTone = writeTone("gdt_audio_short.wav", 50).string();
        longTone = writeTone("gdt_audio_long.wav", 400).string();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(toneDirectory()); }
    static inline std::string shortTone;
    static inline std::string longTone;
    AudioEngine audio;
};

} // namespace

// Ids start above 0, grow and are never handed out again, even when a channel is reused;
// acting on an old id must not reach the sound that now owns its channel.
TEST_F(AudioEngineTest, StaleIdsNeverReachALaterSound)
{
    unsigned first = audio.playEffect(longTone, true);
    ASSERT_NE(first, 0u);
    audio.stopEffect(first);
    EXPECT_FALSE(audio.isEffectPlaying(first));

    unsigned second = audio.playEffect(longTone, true, 0.6f);
    ASSERT_GT(second, first);
    audio.stopEffect(first);
    audio.setEffectVolume(first, 0.1f);
    EXPECT_TRUE(audio.isEffectPlaying(second));
    EXPECT_FLOAT_EQ(audio.effectVolume(second), 0.6f);
    EXPECT_FLOAT_EQ(audio.effectVolume(first), 0.0f);

    unsigned third = audio.playEffect(shortTone);
    EXPECT_GT(third, second);
    EXPECT_EQ(audio.playingEffectCount(), 2u);
}

// A sound that ends by itself frees its channel through the finish callback; its id stays
// a harmless handle afterwards.
TEST_F(AudioEngineTest, FinishedEffectIdsAreHarmless)
{
    unsigned looping = audio.playEffect(longTone, true, 0.5f);
    unsigned once = audio.playEffect(shortTone);
    ASSERT_NE(once, 0u);
    EXPECT_TRUE(audio.isEffectPlaying(once));
    ASSERT_TRUE(waitFor([&] { return !audio.isEffectPlaying(once); }));

    audio.setEffectVolume(once, 1.0f);
    audio.stopEffect(once);
    EXPECT_FLOAT_EQ(audio.effectVolume(once), 0.0f);
    EXPECT_FALSE(audio.isEffectPaused(once));
    EXPECT_TRUE(audio.isEffectPlaying(looping));
    EXPECT_FLOAT_EQ(audio.effectVolume(looping), 0.5f);
    EXPECT_EQ(audio.playingEffectCount(), 1u);
}

// A play count repeats the sound: started together, eight plays outlast one.
TEST_F(AudioEngineTest, PlayCountRepeatsTheSound)
{
    unsigned once = audio.playEffect(shortTone, false, 1.0f, 1);
    unsigned eightTimes = audio.playEffect(shortTone, false, 1.0f, 8);
    unsigned noCount = audio.playEffect(shortTone, false, 1.0f, 0);
    ASSERT_TRUE(waitFor([&] { return !audio.isEffectPlaying(once); }));
    EXPECT_TRUE(audio.isEffectPlaying(eightTimes));
    EXPECT_TRUE(waitFor([&] { return !audio.isEffectPlaying(noCount); })) << "a count below 1 plays once";
    EXPECT_TRUE(waitFor([&] { return !audio.isEffectPlaying(eightTimes); }));
}

TEST_F(AudioEngineTest, MissingFilesFailQuietly)
{
    EXPECT_EQ(audio.playEffect("/nonexistent/SE_none.mp3"), 0u);
    EXPECT_EQ(audio.playEffect(""), 0u);
    audio.stopEffect(0);
    audio.setEffectVolume(0, 0.5f);
    EXPECT_EQ(audio.playingEffectCount(), 0u);

    audio.playBackgroundMusic("/nonexistent/BGM_none.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    audio.pauseBackgroundMusic();
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

// Each effect keeps its own volume, clamped to 0..1, whatever the others do.
TEST_F(AudioEngineTest, PerEffectVolumes)
{
    unsigned a = audio.playEffect(longTone, true, 0.7f);
    unsigned b = audio.playEffect(longTone, true);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_FLOAT_EQ(audio.effectVolume(a), 0.7f);
    EXPECT_FLOAT_EQ(audio.effectVolume(b), 1.0f);

    struct Case { float set, expected; };
    for (Case c : {Case{0.25f, 0.25f}, Case{0.0f, 0.0f}, Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}}) {
        audio.setEffectVolume(a, c.set);
        EXPECT_FLOAT_EQ(audio.effectVolume(a), c.expected) << "set " << c.set;
        EXPECT_FLOAT_EQ(audio.effectVolume(b), 1.0f);
    }
    EXPECT_FLOAT_EQ(audio.effectVolume(audio.playEffect(shortTone, false, 3.0f)), 1.0f);
}

// A paused sound does not run out; resumed, it plays on and ends.
TEST_F(AudioEngineTest, PauseAndResumeAllEffects)
{
    unsigned looping = audio.playEffect(longTone, true);
    unsigned once = audio.playEffect(shortTone);
    audio.pauseAllEffects();
    EXPECT_TRUE(audio.isEffectPaused(looping));
    EXPECT_TRUE(audio.isEffectPaused(once));
    SDL_Delay(150);
    EXPECT_TRUE(audio.isEffectPlaying(once));

    unsigned later = audio.playEffect(longTone, true);
    EXPECT_FALSE(audio.isEffectPaused(later));

    audio.resumeAllEffects();
    EXPECT_FALSE(audio.isEffectPaused(looping));
    ASSERT_TRUE(waitFor([&] { return !audio.isEffectPlaying(once); }));
    EXPECT_TRUE(audio.isEffectPlaying(looping));

    audio.stopAllEffects();
    EXPECT_EQ(audio.playingEffectCount(), 0u);
    EXPECT_FALSE(audio.isEffectPlaying(later));
}

// More sounds at once than the mixer starts with: channels grow and every id stays distinct.
TEST_F(AudioEngineTest, ManySimultaneousEffects)
{
    std::vector<unsigned> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(audio.playEffect(longTone, true, i / 40.0f));
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_NE(ids[i], 0u);
        if (i > 0) {
            EXPECT_GT(ids[i], ids[i - 1]);
        }
        EXPECT_FLOAT_EQ(audio.effectVolume(ids[i]), static_cast<float>(i) / 40.0f);
    }
    EXPECT_EQ(audio.playingEffectCount(), 40u);
}

TEST_F(AudioEngineTest, BackgroundMusicStates)
{
    audio.setBackgroundMusicVolume(0.5f);
    audio.playBackgroundMusic(longTone, true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0.5f);
    audio.setBackgroundMusicVolume(2.0f);
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 1.0f);

    audio.stopBackgroundMusic(false);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic(longTone, true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    // Music that plays once ends by itself.
    audio.playBackgroundMusic(shortTone, false);
    EXPECT_TRUE(waitFor([&] { return !audio.isBackgroundMusicPlaying(); }));
}

// Bare names are found through the file search, as the game names its sounds.
TEST_F(AudioEngineTest, NamesGoThroughTheFileSearch)
{
    FileUtils::shared().addSearchPath(toneDirectory().string(), true);
    unsigned id = audio.playEffect("gdt_audio_short.wav");
    EXPECT_NE(id, 0u);
    audio.playBackgroundMusic("gdt_audio_long.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    FileUtils::shared().reset();
    EXPECT_EQ(audio.playEffect("gdt_audio_short.wav"), 0u);
}

// A machine without a usable sound device still gets working ids from the silent driver.
TEST(AudioEngineFallback, UnopenableDriverFallsBackToDummy)
{
    std::string tone = writeTone("gdt_audio_fallback.wav", 50).string();
    const char* before = std::getenv("SDL_AUDIODRIVER");
    std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        AudioEngine audio;
        EXPECT_NE(audio.playEffect(tone), 0u);
        EXPECT_EQ(audio.driverName(), "dummy");
    }
    if (before)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    std::filesystem::remove_all(toneDirectory());
}

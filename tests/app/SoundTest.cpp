/*
 * Plays generated silent tracks through SoundManager and reads the result back from the audio
 * engine, so that playing state and volume are checked without listening. SoundManager, the
 * engine, the Director and the notification center are shared by the process; SetUp therefore
 * starts with the music stopped, and TearDown undoes what a test may have left paused or
 * registered. The last test drives the same objects through the application's background and
 * foreground calls.
 */
#include "app/AppDelegate.h"
#include "sound/SoundManager.h"

#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A few seconds of silence as 16-bit mono WAV, long enough to still play during a test.
std::string writeSilence(const std::string& name)
{
    const char* base = std::getenv("GDT_BINARY_DIR");
    // Test cases run as parallel processes: each writes its own files.
    std::string path = std::string(base ? base : ".") + "/" + std::to_string(::getpid()) + "_" + name;
    // Five seconds at 22050 samples per second are 110250 samples, or 220500 bytes at two bytes
    // each.
    const uint32_t rate = 22050, samples = rate * 5, dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // Numbers are written in the machine's own byte order, which has to be little-endian for a
    // valid WAV file.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // the data, here 220536.
    u32(36 + dataBytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second: 22050 samples of two bytes give 44100.
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(dataBytes);
    out << std::string(dataBytes, '\0');
    return path;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        trackA = writeSilence("bgm_a.wav");
        trackB = writeSilence("bgm_b.wav");
        sound = SoundManager::sharedObject();
        // Also clears the selected track, so the first playBGM of a test is never taken for a
        // repeat.
        sound->stopBGM();
    }
    void TearDown() override
    {
        // Playback is stopped before the files it reads are removed.
        sound->stopBGM();
        sound->stopAllSE();
        std::remove(trackA.c_str());
        std::remove(trackB.c_str());
        engine::NotificationCenter::shared().clear();
        engine::Director::shared().resume();
        engine::Director::shared().startAnimation();
    }

    engine::AudioEngine& audio = engine::AudioEngine::shared();
    SoundManager* sound = nullptr;
    std::string trackA, trackB;
};

} // namespace

// Asking for the music that is already selected leaves it alone; a paused track stays paused
// because it was not restarted.
TEST_F(SoundTest, SameMusicIsNotRestarted)
{
    sound->playBGM(trackA);
    ASSERT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0.5f);
    audio.pauseBackgroundMusic();
    // 0.2 serves as a marker: a restart would set the volume back to 0.5, so finding 0.2
    // afterwards shows that the track was left alone.
    audio.setBackgroundMusicVolume(0.2f);
    sound->playBGM(trackA);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0.2f);

    sound->playBGM(trackB);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), 0.5f);
    EXPECT_EQ(sound->currentBGM(), trackB);

    sound->stopBGM();
    EXPECT_EQ(sound->currentBGM(), "");
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    sound->playBGM(trackB);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying()) << "after stopBGM the same name starts again";
}

TEST_F(SoundTest, EffectsPlayOnceAtSevenTenths)
{
    unsigned id = sound->playSE(trackA);
    ASSERT_NE(id, 0u);
    EXPECT_FLOAT_EQ(audio.effectVolume(id), 0.7f);
    EXPECT_TRUE(audio.isEffectPlaying(id));
    sound->stopSE(id);
    EXPECT_FALSE(audio.isEffectPlaying(id));
    unsigned a = sound->playSE(trackA), b = sound->playSE(trackB);
    sound->stopAllSE();
    EXPECT_FALSE(audio.isEffectPlaying(a));
    EXPECT_FALSE(audio.isEffectPlaying(b));
    // A file that cannot be played gives id 0, yet its name is still recorded as the last effect.
    EXPECT_EQ(sound->playSE("no_such_file.mp3"), 0u);
    EXPECT_EQ(sound->lastSE(), "no_such_file.mp3");
}

TEST_F(SoundTest, BackgroundAndForegroundKeepTheMusicState)
{
    std::vector<std::string> posted;
    struct Observer : engine::Ref {} observer;
    for (const char* name : {AppDelegate::kBackgroundNotification, AppDelegate::kForegroundNotification})
        engine::NotificationCenter::shared().addObserver(&observer, [&posted, name](engine::Ref* object) {
            // Records the name only when the notification comes without an object, so the
            // comparison at the end also proves that none was sent.
            posted.push_back(object ? "object" : name);
        }, name);

    AppDelegate app;
    sound->playBGM(trackA);
    // One track and one effect are running, so the pause and the return are checked for both kinds
    // of sound.
    unsigned effect = sound->playSE(trackB);
    app.applicationDidEnterBackground();
    EXPECT_TRUE(engine::Director::shared().isPaused());
    EXPECT_FALSE(engine::Director::shared().isAnimating());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(audio.isEffectPaused(effect));
    app.applicationWillEnterForeground();
    EXPECT_FALSE(engine::Director::shared().isPaused());
    EXPECT_TRUE(engine::Director::shared().isAnimating());
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_FALSE(audio.isEffectPaused(effect));

    // Music that was not playing on the way out stays silent on return.
    sound->stopBGM();
    // This second round adds another pair of notifications, which is why four entries are expected
    // below.
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_EQ(posted, (std::vector<std::string>{AppDelegate::kBackgroundNotification, AppDelegate::kForegroundNotification,
                                                AppDelegate::kBackgroundNotification, AppDelegate::kForegroundNotification}));
    // The observer and the list its callback writes to are locals, so the registration has to end
    // before they do.
    engine::NotificationCenter::shared().removeAllObservers(&observer);
}

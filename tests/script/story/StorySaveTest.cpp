// Saving a story and resuming it in a fresh launcher.
#include "tests/script/story/StoryFixture.h"

#include "engine/Base64.h"
#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "engine/audio/AudioEngine.h"
#include "script/ImageLayer.h"
#include "script/SaveObject.h"

#include <csignal>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace storytest {
namespace {

// Plays a scene, takes a save from the launcher, sends it through a file and loads it into a new
// host, then compares what the player would see and hear. A save holds a place in the scene, the
// variables, and a short preload script that rebuilds pictures and music before the saved step
// runs again. The later tests work on the file alone: records that must be refused, one that must
// load in full, and a writer killed in the middle of its work. The scene here sets two pictures
// and music ahead of its text, so that the save has something to rebuild.
const char* const kScene =
    "@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n"
    "@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"x\":300,\"y\":20}\n"
    "@@alphafade{\"time\":0}\n"
    "@@sound{\"file\":\"bgm.wav\",\"volume\":0.5}\n"
    "\tfirst\n"
    "\tsaved here\n"
    "@@message\n"
    "\tafter\n";

// Keeps two folders: dir for the archive and the slot files, library for the readable copy and the
// thumbnail that saving also writes.
class SaveTest : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        writePicture(*dir, "bg1.png", 960, 640, 0x2040a0ff);
        writePicture(*dir, "tall.png", 200, 400, 0xffffffff);
        // Any file the music loader refuses still counts as the story's music.
        dir->write("bgm.wav", "not a sound");
        // The library path belongs to the shared FileUtils, so each test points it at a new folder
        // of its own before it saves.
        library = std::make_unique<testsupport::TempDir>("library");
        engine::FileUtils::shared().setLibraryPath(library->path().string());
    }
    void TearDown() override
    {
        // The audio engine is shared by the whole process, and music left on would reach into the
        // next test.
        engine::AudioEngine::shared().stopBackgroundMusic();
        StoryTest::TearDown();
        library.reset();
    }
    // The scene up to its second message with three kinds of variable set.
    engine::RefPtr<SaveObject> saveAtSecondMessage(engine::Size thumbnail)
    {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The
        // variables are set before the scene starts, so they are in place when the save is taken.
        EXPECT_TRUE(start({{"s1", kScene}, {"other", "\tother scene\n"}}, [thumbnail](ScriptLauncher* l) {
            l->setTextSpeed(0);
            l->setThumbnailSize(thumbnail);
            l->getFlagData()->setDouble("count", 3);
            // Quotes, a line break and letters outside ASCII have to survive the way through JSON
            // and Base64.
            l->getFlagData()->setString("name", "アリス \"A\"\n");
            l->getFlagData()->setBool("met", true);
        }));
        EXPECT_EQ(message(), "first\nsaved here\n");
        return engine::RefPtr<SaveObject>(launcher()->saveData("slot"));
    }
    // A fresh host on another scene, then the save loaded into it.
    void loadIntoFreshHost(SaveObject* save)
    {
        // The old host and its music go first, so that what is found later can only come from the
        // load. The save must therefore be held by the caller and not depend on the host.
        host->removeFromParent();
        engine::AudioEngine::shared().stopBackgroundMusic();
        // Starting on another scene makes sure the saved text is not on the screen already. A
        // failing ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(start({{"s1", kScene}, {"other", "\tother scene\n"}}, "other", kSystemDat,
                          [](ScriptLauncher* l) { l->setTextSpeed(0); }));
        ASSERT_EQ(message(), "other scene\n");
        launcher()->loadData(save);
    }
    std::unique_ptr<testsupport::TempDir> library;
};

TEST_F(SaveTest, ALoadedSaveShowsTheSamePicturesVariablesMusicAndLine)
{
    engine::RefPtr<SaveObject> save = saveAtSecondMessage({240, 160});
    EXPECT_EQ(save->getSceneId(), "s1");
    EXPECT_EQ(save->getSceneIdx(), 4);
    EXPECT_EQ(save->getSaveTitle(), "slot");
    EXPECT_FALSE(save->getLock());
    ASSERT_TRUE(save->getThumbnail());
    EXPECT_EQ(save->getThumbnail()->width(), 240);
    EXPECT_EQ(save->getThumbnail()->height(), 160);
    // The preload lists the pictures with their places, one fade for all of them, then the music
    // with its current volume. The fade has no time of its own, unlike the scene's time of 0, so
    // loading takes a while and the launcher is Busy at first.
    EXPECT_EQ(save->getPreloadScript(),
              "@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"x\":300,\"y\":20}\n"
              "\n@@alphafade\n@@sound{\"file\":\"bgm.wav\",\"volume\":0.5}\n");
    // The save is written and read back before use, so the checks below cover the file format as
    // well as the launcher.
    ASSERT_TRUE(save->saveToJson(dir->file("slot.sav")));
    engine::RefPtr<SaveObject> loaded(SaveObject::loadToSaveFile(dir->file("slot.sav")));
    ASSERT_TRUE(loaded);

    loadIntoFreshHost(loaded.get());
    // The preload fades the pictures in, then the saved step runs again.
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Busy);
    // Waits for the fade one frame at a time, for two seconds at most.
    for (int i = 0; i < 120 && message() != "first\nsaved here\n"; ++i) driver.advanceFrames(1);
    EXPECT_EQ(message(), "first\nsaved here\n");
    auto* back = dynamic_cast<ImageLayer*>(launcher()->findLayer("back"));
    auto* chara = dynamic_cast<ImageLayer*>(launcher()->findLayer("chara1"));
    EXPECT_EQ(back->getShownFile(), "bg1.png");
    EXPECT_TRUE(chara->isVisible());
    // The numbers fit a 960 by 640 stage with its origin in the middle and a picture placed by its
    // lower left corner: 300 − 480 = −180, and 320 − 20 − 400 = −100 for a picture 400 high.
    EXPECT_FLOAT_EQ(chara->position().x, -180);
    EXPECT_FLOAT_EQ(chara->position().y, -100);
    EXPECT_EQ(launcher()->bgmFile, "bgm.wav");
    EXPECT_FLOAT_EQ(engine::AudioEngine::shared().backgroundMusicVolume(), 0.5f);
    // The step starts again at the saved line, so saving once more here would point to the same
    // place.
    EXPECT_EQ(launcher()->getLineBase(), 4);
    engine::Dictionary* flags = launcher()->getFlagData();
    ASSERT_TRUE(flags->get<engine::Double>("count"));
    EXPECT_EQ(flags->get<engine::Double>("count")->value(), 3);
    EXPECT_EQ(flags->getString("name"), "アリス \"A\"\n");
    ASSERT_TRUE(flags->get<engine::Boolean>("met"));
    EXPECT_TRUE(flags->get<engine::Boolean>("met")->value());
    // The launcher must go on through the scene's own text after the load, not stop at the end of
    // the preload.
    tapCentre();
    EXPECT_EQ(message(), "after\n");
}

TEST_F(SaveTest, TheFileIsBase64OfTheJsonCopy)
{
    engine::RefPtr<SaveObject> save = saveAtSecondMessage({240, 160});
    ASSERT_TRUE(save->saveToJson(dir->file("slot.sav")));
    std::string file = engine::FileUtils::readFileAt(dir->file("slot.sav"));
    // No character outside the Base64 alphabet is allowed, not even a line break.
    EXPECT_EQ(file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);
    std::optional<std::string> json = engine::base64Decode(file);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, engine::FileUtils::readFileAt(library->file("save.json")));
    EXPECT_TRUE(engine::FileUtils::fileExists(library->file("thumbnail.png")));
    // Members in their order, four-space indents.
    size_t at = 0;
    // Each search starts where the last key was found, so a key out of order is not found. The
    // closing quote keeps "flag" from matching "flagData".
    for (const char* key : {"\n    \"sceneId\"", "\"sceneIdx\"", "\"saveTitle\"", "\"saveComment\"", "\"saveDate\"", "\"preloadScript\"",
                            "\"lock\"", "\"flag\"", "\"thumbnail\"", "\"flagData\""}) {
        size_t found = json->find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
}

// A size of zero turns the thumbnail off. The member is then left out of the JSON altogether, and
// the record must still load: a thumbnail is optional.
TEST_F(SaveTest, NoThumbnailSizeGivesNoThumbnail)
{
    engine::RefPtr<SaveObject> save = saveAtSecondMessage({0, 0});
    EXPECT_FALSE(save->getThumbnail());
    ASSERT_TRUE(save->saveToJson(dir->file("slot.sav")));
    EXPECT_EQ(save->jsonText().find("thumbnail"), std::string::npos);
    engine::RefPtr<SaveObject> loaded(SaveObject::loadToSaveFile(dir->file("slot.sav")));
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->getThumbnail());
}

// The name holds a quote, a brace and line breaks, and copied as it is it would end the sound
// command and begin a call. The three line breaks expected are the one before the fade, the one
// after it and the one after the sound; those in the name must be escaped.
TEST_F(SaveTest, MusicNamesCannotBreakThePreloadLine)
{
    ASSERT_TRUE(start({{"s1", "\tx\n"}}));
    launcher()->bgmFile = "a\"}\n@@call{\"id\":\"evil\"}\n.wav";
    std::string preload = launcher()->preloadScript();
    // One command line for the music: the name stays inside its JSON string.
    EXPECT_EQ(std::count(preload.begin(), preload.end(), '\n'), 3);
    EXPECT_EQ(preload.find("\n@@call"), std::string::npos);
    launcher()->bgmFile.clear();
}

// Reaching a choice makes the host save automatically. Loading a save taken at the choice shows it
// again without another automatic save, which the second host's own count of 0 proves. The tap at
// the end shows that the buttons are really back.
TEST_F(SaveTest, AChoiceSavedShowsAgainWithoutSavingAgain)
{
    std::string scene = "\tbefore\n@@select\n@@selectlabel{\"label\":\"A\",\"call\":\"s1\"}\n@@endselect\n";
    ASSERT_TRUE(start({{"s1", scene}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    tapCentre();
    ASSERT_EQ(launcher()->getState(), ScriptLauncher::Choosing);
    EXPECT_EQ(host->autoSaves(), 1);
    engine::RefPtr<SaveObject> save(launcher()->saveData("choice"));
    host->removeFromParent();
    ASSERT_TRUE(start({{"s1", scene}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    launcher()->loadData(save.get());
    for (int i = 0; i < 120 && launcher()->getState() != ScriptLauncher::Choosing; ++i) driver.advanceFrames(1);
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Choosing);
    EXPECT_EQ(host->autoSaves(), 0);
    EXPECT_TRUE(driver.tapText("A"));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique. The text is the file's exact content, already encoded where the case needs
// it.
struct BrokenCase {
    const char* name;
    std::string text;
};

class BrokenSaveTest : public ::testing::TestWithParam<BrokenCase> {};

std::string encoded(const std::string& json)
{
    return engine::base64Encode(json);
}

// A complete record without a thumbnail. Written as it is, it must be refused too, since a save
// file has to be Base64.
const std::string kGood =
    R"({"sceneId":"s1","sceneIdx":2,"saveTitle":"t","saveComment":"c","saveDate":5,"preloadScript":"","lock":false,"flag":0,"flagData":{}})";

// Cuts from the key's opening quote to the first comma or brace after its colon, taking a comma
// along. For lock, the 13 characters "lock":false, go and the members around it join up.
std::string without(const std::string& key)
{
    std::string json = kGood;
    size_t at = json.find("\"" + key + "\"");
    size_t end = json.find_first_of(",}", json.find(':', at));
    return json.erase(at, end - at + (json[end] == ',' ? 1 : 0));
}

// The file exists in every case, so the null result comes from its content. A bad record gives no
// object at all, never one that is half filled.
TEST_P(BrokenSaveTest, LoadsAsNoRecord)
{
    testsupport::TempDir dir("save");
    dir.write("slot.sav", GetParam().text);
    EXPECT_FALSE(SaveObject::loadToSaveFile(dir.file("slot.sav")));
}

// The last three are proper JSON with one member of the wrong type, so finding the key is not
// enough: sceneIdx is the text "2", flagData an array and thumbnail a number. The lambda names
// each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Save, BrokenSaveTest,
    ::testing::Values(BrokenCase{"Empty", ""}, BrokenCase{"NotBase64", "{not base64!}"}, BrokenCase{"PlainJson", kGood},
                      BrokenCase{"NotJson", encoded("hello")}, BrokenCase{"JsonArray", encoded("[1,2]")},
                      BrokenCase{"Truncated", encoded(kGood.substr(0, kGood.size() / 2))},
                      BrokenCase{"NoSceneId", encoded(without("sceneId"))}, BrokenCase{"NoFlagData", encoded(without("flagData"))},
                      BrokenCase{"NoLock", encoded(without("lock"))}, BrokenCase{"NoPreload", encoded(without("preloadScript"))},
                      BrokenCase{"IndexAsText", encoded(R"({"sceneId":"s1","sceneIdx":"2","saveTitle":"t","saveComment":"c","saveDate":5,"preloadScript":"","lock":false,"flag":0,"flagData":{}})")},
                      BrokenCase{"FlagDataArray", encoded(R"({"sceneId":"s1","sceneIdx":2,"saveTitle":"t","saveComment":"c","saveDate":5,"preloadScript":"","lock":false,"flag":0,"flagData":[]})")},
                      BrokenCase{"ThumbnailNumber", encoded(R"({"sceneId":"s1","sceneIdx":2,"saveTitle":"t","saveComment":"c","saveDate":5,"preloadScript":"","lock":false,"flag":0,"thumbnail":7,"flagData":{}})")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveRecordTest, GoodRecordLoadsEveryMember)
{
    testsupport::TempDir dir("save");
    // In the raw string, p\n is a JSON escape, which the loader must turn into a real line break.
    // The variables cover a number, a text, a boolean and a nested dictionary.
    dir.write("slot.sav", encoded(R"({"sceneId":"s1","sceneIdx":2,"saveTitle":"t","saveComment":"c","saveDate":5,"preloadScript":"p\n","lock":true,"flag":9,"flagData":{"n":3,"s":"x","b":false,"d":{"k":1}}})"));
    engine::RefPtr<SaveObject> save(SaveObject::loadToSaveFile(dir.file("slot.sav")));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->getSceneIdx(), 2);
    EXPECT_EQ(save->getPreloadScript(), "p\n");
    EXPECT_TRUE(save->getLock());
    EXPECT_EQ(save->getFlag(), 9);
    ASSERT_TRUE(save->getFlagData()->get<engine::Double>("n"));
    EXPECT_EQ(save->getFlagData()->getString("s"), "x");
    ASSERT_TRUE(save->getFlagData()->get<engine::Boolean>("b"));
    EXPECT_TRUE(save->getFlagData()->getDictionary("d"));
}

// A child process saving in a loop, killed at random moments, never leaves a file that does
// not load.
TEST(SaveRecordTest, KilledWhileSavingLeavesALoadableFile)
{
    testsupport::TempDir dir("save");
    std::string path = dir.file("slot.sav");
    {
        // A complete file exists before the first child starts, so a child killed before its first
        // save still leaves something to load.
        engine::RefPtr<SaveObject> first(SaveObject::create());
        first->setSceneId("s1");
        ASSERT_TRUE(first->saveToJson(path));
    }
    // The fixed seed repeats the same delays on every run; where in a save the kill lands still
    // depends on the system's timing.
    std::mt19937 random(12345);
    for (int round = 0; round < 100; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::RefPtr<SaveObject> save(SaveObject::create());
            save->setSceneId("s1");
            // The long text makes each save take longer, so that more kills fall in the middle of
            // one.
            save->setPreloadScript(std::string(200000, 'x'));
            // The loop has no end, so the child never returns into the test runner; only the kill
            // stops it.
            for (int i = 0;; ++i) {
                save->setSceneIdx(i);
                save->saveToJson(path);
            }
        }
        ::usleep(200 + random() % 3000);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that nobody is writing any more when the file is read,
        // and that no dead process is left behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        engine::RefPtr<SaveObject> loaded(SaveObject::loadToSaveFile(path));
        ASSERT_TRUE(loaded) << "round " << round;
        // Parent and child save the same scene id, so it does not matter whose record, or which
        // round's, is the last complete one.
        EXPECT_EQ(loaded->getSceneId(), "s1");
    }
}

} // namespace
} // namespace storytest

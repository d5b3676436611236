// Waits, parameter types and broken input: every case ends in scriptComplete or a tappable
// Ready while frames go on.
#include "tests/script/story/StoryFixture.h"

#include "engine/NotificationCenter.h"
#include "script/AnimationIcon.h"
#include "script/ImageLayer.h"
#include "script/TextPlayer.h"

#include "script/util/TKSutil.h"
#include "tests/support/SampleContent.h"

#include <rapidjson/document.h>

#include <cmath>
#include <filesystem>

namespace storytest {
namespace {

// One wait command and how it is to end. With tapAt100ms an endsAfter of 0 means that the tap ends
// the wait; any other value is counted from the start, and the tap must change nothing.
struct WaitCase {
    const char* name;
    const char* wait;
    bool skip;
    bool tapAt100ms;
    double endsAfter;  // seconds until the message after the wait shows; 0: at once
};

class Waits : public StoryTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, EndWhenTheyShould)
{
    const WaitCase& c = GetParam();
    // Text speed 0 shows a message whole at once, so its text can serve as the sign that the wait
    // is over.
    ASSERT_TRUE(start({{"s1", std::string(c.wait) + "\n\tafter\n"}}, [&](ScriptLauncher* l) {
        l->setTextSpeed(0);
        if (c.skip) l->setSkipMode(true);
    }));
    if (c.tapAt100ms) {
        driver.advanceTime(0.1);
        // Every tapped wait lasts longer than this, so only the tap may end it.
        EXPECT_EQ(message(), "") << "ended before the tap";
        tapCentre();
    }
    double early = c.endsAfter - 0.1, late = c.endsAfter + 0.1;
    if (c.endsAfter > 0) {
        // Stops 0.1 s short of the end, then goes 0.1 s past it. After a tap 0.117 is taken off,
        // the 0.1 s already played and about one frame of 1/60 s: for 1.5 s that leaves 1.4 -
        // 0.117 = 1.283 s.
        driver.advanceTime(early - (c.tapAt100ms ? 0.117 : 0));
        EXPECT_EQ(message(), "") << "ended early";
        driver.advanceTime(late - early);
    } else {
        driver.advanceFrames(2);
    }
    EXPECT_EQ(message(), "after\n");
}

// A time given as text, as 1.5 or as 99999999999 does not count and turns the command into a wait
// for a tap, and so does 32767 although it is a plain whole number. force has to be a JSON
// boolean; the number 1 leaves the wait open to taps.
INSTANTIATE_TEST_SUITE_P(
    Times, Waits,
    testing::Values(WaitCase{"Timed", "@@wait{\"time\":1500}", false, false, 1.5},
                    WaitCase{"TimedEndsOnATap", "@@wait{\"time\":1500}", false, true, 0},
                    WaitCase{"ForcedIgnoresTaps", "@@wait{\"time\":1500,\"force\":true}", false, true, 1.5},
                    WaitCase{"SkipEndsAtOnce", "@@wait{\"time\":1500,\"force\":true}", true, false, 0},
                    WaitCase{"TimeAsTextIsATapWait", "@@wait{\"time\":\"1500\"}", false, true, 0},
                    WaitCase{"FractionIsATapWait", "@@wait{\"time\":1.5}", false, true, 0},
                    WaitCase{"Beyond32BitsIsATapWait", "@@wait{\"time\":99999999999}", false, true, 0},
                    WaitCase{"ForceAsNumberIsFalse", "@@wait{\"time\":1500,\"force\":1}", false, true, 0},
                    WaitCase{"Written32767WaitsForATap", "@@wait{\"time\":32767}", false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTest, AWaitWithoutTimeHoldsUntilATap)
{
    ASSERT_TRUE(start({{"s1", "@@wait\n\tafter\n"}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    driver.advanceTime(3);
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Ready);
    EXPECT_EQ(message(), "");
    tapCentre();
    EXPECT_EQ(message(), "after\n");
}

TEST_F(StoryTest, AJumpLoopOfInstantCommandsSpreadsOverFrames)
{
    // 150,000 rounds of three instant commands: more than one frame's worth of steps. The
    // counter goes up by two, since a variable at 32767 fails every comparison.
    ASSERT_TRUE(start({{"loop", "@@params{\"parameter\":{\"i\":\"+2\"}}\n@@if{\"query\":[{\"name\":\"i\",\"exp\":\"<\",\"value\":300000}]}\n"
                                "@@call{\"id\":\"loop\"}\n@@endif\n\tdone\n"}},
                      "loop"));
    // start() returns with the loop unfinished: the launcher stops after a share of the steps,
    // stays Ready and goes on in later frames.
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::Ready);
    EXPECT_LT(launcher()->getFlagData()->getInt("i"), 300000);
    // Text speed is left at its default here, so the message grows letter by letter and its first
    // letter marks the end of the loop. Counting 2, 4, 6 and on, i passes over the odd 32767 and
    // stops at exactly 300000, the first value that fails the comparison.
    for (int i = 0; i < 20 && message() != "d"; ++i) driver.advanceFrames(1);
    EXPECT_EQ(launcher()->getFlagData()->getInt("i"), 300000);
    driver.advanceTime(1);
    EXPECT_EQ(message(), "done\n");
    tapCentre();
    EXPECT_TRUE(host->completed());
}

TEST_F(StoryTest, AnEndselectWithoutChoicesGoesOn)
{
    ASSERT_TRUE(start({{"s1", "@@select{}\n@@endselect\n\tafter\n"}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    EXPECT_EQ(message(), "after\n");
    EXPECT_EQ(host->selects(), 0);
}

TEST_F(StoryTest, AnExternalWaitsForItsObserverOrGoesOnWithoutOne)
{
    engine::RefPtr<engine::Ref> observer(engine::Dictionary::create());
    engine::Dictionary* seen = nullptr;
    // The command name shop arrives as the notification TKS_shop, with the parameter as its
    // object. The lambda writes to a local of this test, which is why the observer is removed at
    // the end.
    engine::NotificationCenter::shared().addObserver(
        observer.get(), [&](engine::Ref* object) { seen = dynamic_cast<engine::Dictionary*>(object); }, "TKS_shop");
    ASSERT_TRUE(start({{"s1", "@@external{\"name\":\"shop\",\"parameter\":{\"id\":3}}\n\tback\n@@external{\"name\":\"none\"}\n\tend\n"}},
                      [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->getInt("id"), 3);
    driver.advanceTime(1);
    tapCentre();
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::External);
    // Neither time nor a tap ends the External state: the outside code sets Ready and then calls
    // playNext() to let the script go on. The second external has no observer, so the next tap
    // leads straight past it to the last message.
    launcher()->setState(ScriptLauncher::Ready);
    launcher()->playNext();
    EXPECT_EQ(message(), "back\n");
    tapCentre();
    EXPECT_EQ(message(), "end\n");
    engine::NotificationCenter::shared().removeAllObservers(observer.get());
}

TEST_F(StoryTest, WithoutTextLayersMessagesCountAsReadAndTheSceneEnds)
{
    rapidjson::Document system;
    system.Parse(kSystemDat);
    system["textLayer"].SetArray();
    std::string text = TKSutil::toJsonText(system);
    // Both layers the scene speaks to, the default one and t2, are gone, so there is no message to
    // wait on and the scene completes inside start() without a frame being advanced.
    ASSERT_TRUE(start({{"s1", "\tnobody sees this\n@@message{\"target\":\"t2\"}\n\tnor this\n"}}, "s1", text));
    EXPECT_TRUE(host->completed());
    EXPECT_TRUE(launcher()->getGlobalFlag()->getBool("ALREADY_s1_0"));
}

TEST_F(StoryTest, AnIconIntervalBelowOneFrameCountsAsOneFrame)
{
    rapidjson::Document icon;
    icon.Parse(R"({"id":"fast","interval":0,"rotation":30,"images":["a.png","b.png"]})");
    AnimationIcon* fast = AnimationIcon::setupIcon(icon);
    ASSERT_TRUE(fast);
    // The interval of 0 is raised to 1/60 s. A turning speed divided by 0 would be infinite, which
    // the isfinite() check below would catch.
    EXPECT_FLOAT_EQ(fast->getInterval(), 1.0f / 60);
    scene->addChild(fast);
    fast->setEnabled(true);
    driver.advanceFrames(3);
    EXPECT_TRUE(std::isfinite(fast->rotation()));
    EXPECT_GT(fast->rotation(), 0);
}

// One way to break kSystemDat. Only the first match of from is replaced, so the text has to be
// long enough to hit the place meant.
struct SystemCase {
    const char* name;
    const char* from;  // text replaced in the good file ("" writes `to` as the whole file)
    const char* to;
};

class BrokenSystem : public StoryTest, public testing::WithParamInterface<SystemCase> {};

TEST_P(BrokenSystem, LeavesNoStageAndPlaysNothing)
{
    std::string system = kSystemDat;
    const SystemCase& c = GetParam();
    if (*c.from) {
        size_t at = system.find(c.from);
        ASSERT_NE(at, std::string::npos);
        system.replace(at, std::string(c.from).size(), c.to);
    } else {
        system = c.to;
    }
    writeArchive(*dir, {{"s1", "\tx\n"}}, system);
    if (std::string(c.name) == "Missing") std::filesystem::remove(dir->file("system.dat"));
    // The launcher is built by hand because StoryHost::create() gives null for such a file, as the
    // last check shows, so start() could not supply one.
    engine::RefPtr<ScriptLauncher> launcher(ScriptLauncher::create());
    launcher->setDataDir(dir->path().string());
    EXPECT_FALSE(launcher->loadSystemDat("system.dat"));
    EXPECT_FALSE(launcher->hasStage());
    EXPECT_TRUE(launcher->children().empty());
    scene->addChild(launcher.get());
    // The scene s1 is in the archive, so only the missing stage can keep it from starting.
    launcher->requestScript("s1");
    launcher->playNext();
    driver.advanceFrames(2);
    EXPECT_EQ(launcher->getSceneName(), "");
    launcher->stopLauncher();
    launcher->removeFromParent();
    EXPECT_FALSE(StoryHost::create(dir->path().string(), "s1"));
}

// SelectSizeFraction finds its place through the 0x of the font colour, since msg also has
// fontSize 26 but a colour without that prefix. In the same way face2 picks the second text layer.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSystem,
    testing::Values(SystemCase{"Missing", "", "{}"}, SystemCase{"NotJson", "", "{\"width\": 960,"},
                    SystemCase{"NotAnObject", "", "[1,2]"}, SystemCase{"WidthAsText", "\"width\": 960", "\"width\": \"960\""},
                    SystemCase{"NoSelect", "\"select\"", "\"selection\""},
                    SystemCase{"SelectSizeFraction", "\"fontSize\": 26, \"fontColor\": \"0x", "\"fontSize\": 26.5, \"fontColor\": \"0x"},
                    SystemCase{"ImageLayerWithoutId", "{\"id\": \"chara1\"}", "{}"},
                    SystemCase{"TextLayerWithoutFace", "\"face\": {\"id\": \"face2\"", "\"fac\": {\"id\": \"face2\""},
                    SystemCase{"LabelWithoutColour", "\"fontSize\": 24, \"fontColor\": \"ffe080\",", "\"fontSize\": 24,"},
                    SystemCase{"IconIntervalAsText", "\"interval\": 30", "\"interval\": \"30\""},
                    SystemCase{"IconsNotAnArray", "\"icon\": [{\"id\": \"default\"", "\"icon\": {\"x\": [{\"id\": \"default\""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace storytest

namespace storytest {
namespace {

TEST_F(StoryTest, PicturesOutsideTheArchiveAreRefused)
{
    std::filesystem::path face = testsupport::sampleContentDir() / "serve" / "story_sample" / "sample_face.png";
    std::filesystem::copy_file(face, dir->path() / "inside.png");
    // The parent directory outlives dir, so the file may be left from an earlier run and has to be
    // overwritten.
    std::filesystem::copy_file(face, dir->path().parent_path() / "outside.png", std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(start({{"s1", "@@message{\"faceFile\":\"inside.png\"}\n\ta\n@@message{\"faceFile\":\"../outside.png\"}\n\tb\n"
                              "@@message{\"faceFile\":\"" + (dir->path().parent_path() / "outside.png").string() + "\"}\n\tc\n"}},
                      [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    ImageLayer* layer = launcher()->getDefaultMessage()->getFaceImage();
    EXPECT_TRUE(layer->picture());
    tapCentre();
    EXPECT_EQ(message(), "b\n");
    // A refused picture also clears the one from the message before, while the text itself still
    // shows.
    EXPECT_FALSE(layer->picture());
    tapCentre();
    EXPECT_EQ(message(), "c\n");
    EXPECT_FALSE(layer->picture());
}

} // namespace
} // namespace storytest

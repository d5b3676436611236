// Pictures on the stage, the transitions that reveal them, effects, skeletons and particles.
#include "tests/script/story/StoryFixture.h"

#include "engine/ParticleSystem.h"
#include "engine/RenderTexture.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/spine/SkeletonNode.h"
#include "script/ImageLayer.h"
#include "script/commands/TransitionSupport.h"
#include "tests/support/SampleContent.h"

#include <filesystem>

#include <cmath>

namespace storytest {
namespace {

// Adds four pictures to the story folder and short ways to reach a layer and the launcher state.
// The tests play a scene, advance frames by hand and read the stage between frames, so nothing
// depends on real time.
class StageTest : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        // The sizes matter to the expected numbers: both backgrounds fill the 960 by 640 stage and
        // so sit at (0, 0), while tall.png is 400 high and its centre stands 200 above the edge it
        // rests on.
        writePicture(*dir, "bg1.png", 960, 640, 0x2040a0ff);
        writePicture(*dir, "bg2.png", 960, 640, 0xa04020ff);
        writePicture(*dir, "tall.png", 200, 400, 0xffffffff);
        writePicture(*dir, "mask.png", 64, 64, 0x808080ff);
    }
    // Gives null both for an unknown id and for a layer of another kind, such as the text layer,
    // because the cast fails on either. A test that uses the result directly counts on the id
    // being an image layer.
    ImageLayer* layer(const std::string& id) const { return dynamic_cast<ImageLayer*>(launcher()->findLayer(id)); }
    // Text speed 0 makes a message appear whole, so message() can be compared with the full text
    // as soon as the scene has reached it. The skip flag is captured by value and turns skip mode
    // on for the same launcher.
    bool play(const std::string& scene, bool skip = false)
    {
        return start({{"s1", scene}}, [skip](ScriptLauncher* l) {
            l->setTextSpeed(0);
            if (skip) l->setSkipMode(true);
        });
    }
    int state() const { return launcher()->getState(); }
    // Frames until the message text shows; the number of frames it took, or −1.
    int framesUntilMessage(const std::string& text, int limit = 600)
    {
        // The text is compared before a frame is advanced, so 0 means it was already showing. With
        // a limit of 2 the checks fall after 0, 1 and 2 frames. The match is exact, including the
        // newline that ends a message.
        for (int i = 0; i <= limit; ++i) {
            if (message() == text) return i;
            driver.advanceFrames(1);
        }
        return -1;
    }
};

struct PlacementCase {
    const char* name;
    const char* scene;
    const char* layer;
    // When this is false, x, y and opacity are not compared and the zeros in such a row mean
    // nothing; shown is still checked, since a hidden layer keeps its file name.
    bool visible;
    float x, y;
    int opacity;
    const char* shown;
};

class PlacementTest : public StageTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, PictureStandsWhereTheCommandSaysAfterTheTransition)
{
    const PlacementCase& c = GetParam();
    // An image command takes effect at the next transition, so a fade of no length is added to
    // each scene. Scenes with a fade of their own use it to put an old picture in place before the
    // command under test.
    ASSERT_TRUE(play(std::string(c.scene) + "@@alphafade{\"time\":0}\n\tdone\n"));
    ASSERT_EQ(message(), "done\n");
    ImageLayer* l = layer(c.layer);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->isVisible(), c.visible);
    EXPECT_EQ(l->getShownFile(), c.shown);
    // A hidden layer has no placement worth checking, so the file name compared above is the last
    // thing tested for it.
    if (!c.visible) return;
    EXPECT_FLOAT_EQ(l->position().x, c.x);
    EXPECT_FLOAT_EQ(l->position().y, c.y);
    EXPECT_EQ(l->opacity(), c.opacity);
}

// Positions count from the stage centre. With x 100 the result is 100 - 480 = -380; with y 50 it
// is -320 + 200 + 50 = -70. Alpha is held to 0 to 1 and the product cut down, so 0.5 gives 127
// from 127.5. An empty file has no height, which leaves the layer on the bottom edge itself at
// -320.
INSTANTIATE_TEST_SUITE_P(
    Stage, PlacementTest,
    ::testing::Values(
        // A 400-high picture on a 640-high stage stands on the bottom edge, 120 below the centre.
        PlacementCase{"StandsOnTheBottomEdge", "@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n", "chara1", true, 0, -120, 255, "tall.png"},
        PlacementCase{"YLiftsIt", "@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"y\":50}\n", "chara1", true, 0, -70, 255, "tall.png"},
        PlacementCase{"XCountsFromTheLeftEdge", "@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"x\":100}\n", "chara1", true, -380, -120, 255, "tall.png"},
        PlacementCase{"AlphaAboveOneIsOpaque", "@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"alpha\":1.5}\n", "chara1", true, 0, -120, 255, "tall.png"},
        PlacementCase{"AlphaHalf", "@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"alpha\":0.5}\n", "chara1", true, 0, -120, 127, "tall.png"},
        PlacementCase{"NegativeAlphaIsClear", "@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"alpha\":-2}\n", "chara1", true, 0, -120, 0, "tall.png"},
        PlacementCase{"MissingFileKeepsTheOldPicture",
                      "@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n@@alphafade{\"time\":0}\n@@image{\"file\":\"gone.png\",\"target\":\"chara1\"}\n",
                      "chara1", true, 0, -120, 255, "tall.png"},
        PlacementCase{"PathOutsideTheFolderIsMissing",
                      "@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n@@alphafade{\"time\":0}\n@@image{\"file\":\"../tall.png\",\"target\":\"chara1\"}\n",
                      "chara1", true, 0, -120, 255, "tall.png"},
        PlacementCase{"BackChangeHidesUnsetCharacters",
                      "@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n"
                      "@@alphafade{\"time\":0}\n@@image{\"file\":\"bg2.png\",\"target\":\"back\"}\n",
                      "chara1", false, 0, 0, 0, "tall.png"},
        PlacementCase{"CharacterChangeKeepsTheBack",
                      "@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n",
                      "back", true, 0, 0, 255, "bg1.png"},
        PlacementCase{"EmptyFileShowsNothing",
                      "@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n@@alphafade{\"time\":0}\n@@image{\"file\":\"\",\"target\":\"chara1\"}\n",
                      "chara1", true, 0, -320, 255, ""},
        // A target that is no image layer changes nothing (the text layer keeps its place).
        PlacementCase{"TextLayerTargetChangesNothing", "@@image{\"file\":\"tall.png\",\"target\":\"msg\"}\n", "chara1", false, 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTest, PictureWaitsForTheNextTransition)
{
    ASSERT_TRUE(play("@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n\tfirst\n@@alphafade{\"time\":0}\n\tsecond\n"));
    EXPECT_EQ(message(), "first\n");
    // After the image command the layer is marked for use but not yet shown. The two flags have to
    // differ here, or the picture would appear before its transition.
    EXPECT_FALSE(layer("back")->isVisible());
    EXPECT_TRUE(layer("back")->getUseLayer());
    tapCentre();
    EXPECT_EQ(message(), "second\n");
    EXPECT_TRUE(layer("back")->isVisible());
    EXPECT_EQ(layer("back")->getShownFile(), "bg1.png");
    // The layer keeps the text of the command that set it, with the newline that ended the line,
    // even after the transition has used it.
    EXPECT_EQ(layer("back")->getScript(), "@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n");
}

TEST_F(StageTest, CompositeTakesTheBaseFileAndTheOverlayFrames)
{
    // The name duo+++a_b.png stands for two parts: a for the base and b for the overlay. The base
    // exists only as the file duo+0_a.png and the overlay only as the frame duo+1_b.png in the
    // plist, so the test fails if either part is looked up in the wrong place.
    writePicture(*dir, "duo+0_a.png", 300, 400, 0xffffffff);
    writePicture(*dir, "duo_frames.png", 32, 32, 0xff0000ff);
    dir->write("duo.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>
<key>duo+1_b.png</key><dict><key>frame</key><string>{{0,0},{32,32}}</string><key>offset</key><string>{0,0}</string>
<key>rotated</key><false/><key>sourceSize</key><string>{32,32}</string></dict>
</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key><string>duo_frames.png</string></dict></dict></plist>)");
    ASSERT_TRUE(play("@@image{\"file\":\"duo+++a_b.png\",\"target\":\"chara1\"}\n@@alphafade{\"time\":0}\n\tdone\n"));
    ImageLayer* l = layer("chara1");
    EXPECT_EQ(l->getShownFile(), "duo+++a_b.png");
    // The base picture gives the layer its own size and is no child of it, which is why the single
    // child below has to be the overlay.
    EXPECT_FLOAT_EQ(l->contentSize().height, 400);
    ASSERT_EQ(l->children().size(), 1u);
    auto* overlay = dynamic_cast<engine::Sprite*>(l->children()[0]);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->displayedImageName(), "duo+1_b.png");
    // Half of the 300 by 400 base: child positions count from the layer's lower left corner, so
    // (150, 200) centres an overlay whose plist offset is zero.
    EXPECT_FLOAT_EQ(overlay->position().x, 150);
    EXPECT_FLOAT_EQ(overlay->position().y, 200);
}

struct TransitionCase {
    const char* name;
    const char* command;
    // The expected length, checked against the frame count. AlphafadeDefault passes no time, so
    // its 0.9 pins the default of 900 ms.
    float seconds;
    int tag;  // the shader sprite over the stage while it runs, 0 for none
};

class TransitionTest : public StageTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionTest, RunsForItsTimeThenShowsTheNewPicture)
{
    const TransitionCase& c = GetParam();
    ASSERT_TRUE(play("@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n" + std::string(c.command) + "\n\tdone\n"));
    EXPECT_EQ(state(), ScriptLauncher::Busy);
    // The layer reports the new file from the start of the transition, not from its end, so the
    // name alone does not tell whether the transition is over.
    EXPECT_EQ(layer("back")->getShownFile(), "bg1.png");
    // The driver runs 60 frames a second, so 0.9 s is 54 frames. Rounding guards against a float
    // product just under the whole number, which a plain cast would cut to 53.
    int frames = int(std::lround(c.seconds * 60));
    driver.advanceFrames(frames / 2);
    EXPECT_EQ(state(), ScriptLauncher::Busy);
    // Half way through is the moment to look for the shader sprite. Transitions with tag 0 add
    // none, and looking for tag 0 would test nothing.
    if (c.tag) {
        EXPECT_TRUE(launcher()->getAllImageLayer()->childByTag(c.tag));
    }
    int rest = framesUntilMessage("done\n", frames + 30);
    ASSERT_GE(rest, 0);
    // The frames before and after the half-way check are added up. For 54 frames the first part is
    // 27, so the message has to come after another 23 to 31.
    EXPECT_NEAR(frames / 2 + rest, frames, 4);
    EXPECT_TRUE(layer("back")->isVisible());
    if (c.tag) {
        // The shader sprite has to be gone once the script moves on, or it would go on covering
        // the stage.
        EXPECT_FALSE(launcher()->getAllImageLayer()->childByTag(c.tag));
    }
}

TEST_P(TransitionTest, EndsAtOnceInSkipMode)
{
    const TransitionCase& c = GetParam();
    ASSERT_TRUE(play("@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n" + std::string(c.command) + "\n\tdone\n", true));
    // No frame is advanced after play, so the transition has to finish within the start of the
    // scene and still leave the new picture visible.
    EXPECT_EQ(message(), "done\n");
    EXPECT_EQ(layer("back")->getShownFile(), "bg1.png");
    EXPECT_TRUE(layer("back")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Stage, TransitionTest,
    ::testing::Values(TransitionCase{"AlphafadeDefault", "@@alphafade", 0.9f, 0},
                      TransitionCase{"Alphafade", "@@alphafade{\"time\":500}", 0.5f, 0},
                      TransitionCase{"Alphamask", "@@alphamask{\"pattern\":\"mask.png\",\"duration\":600}", 0.6f, transition::kAlphaMaskTag},
                      TransitionCase{"AlphamaskReverse", "@@alphamask{\"pattern\":\"mask.png\",\"duration\":600,\"reverse\":true}", 0.6f,
                                     transition::kAlphaMaskTag},
                      TransitionCase{"Blind", "@@blind{\"time\":400,\"barSize\":40}", 0.4f, transition::kBlindTag},
                      TransitionCase{"Mosaic", "@@mosaic{\"time\":500}", 0.5f, transition::kMosaicTag},
                      TransitionCase{"Zoom", "@@zoom{\"time\":300,\"ease\":\"easeOut\",\"easeType\":\"Quad\"}", 0.3f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageTest, TransitionsWithoutTimeOrMaskEndAtOnceWithTheNewPicture)
{
    // Ways to have nothing to run: a time of zero, a negative time, and a mask file that was not
    // written. Each has to put the new picture in place all the same, not just drop the
    // transition.
    for (const char* command : {"@@alphafade{\"time\":0}", "@@alphamask{\"pattern\":\"nomask.png\"}", "@@alphamask{\"pattern\":\"mask.png\",\"duration\":0}",
                                "@@blind{\"time\":0}", "@@mosaic{\"time\":-5}"}) {
        SCOPED_TRACE(command);
        // Each round starts a story of its own, so the host of the round before leaves the tree
        // first. The check covers the first round, when no story has been started.
        if (host) host->removeFromParent();
        ASSERT_TRUE(play("@@image{\"file\":\"bg2.png\",\"target\":\"back\"}\n" + std::string(command) + "\n\tdone\n"));
        // Up to two frames are allowed, because this test is about not waiting for a duration and
        // not about the exact frame.
        EXPECT_GE(framesUntilMessage("done\n", 2), 0);
        EXPECT_EQ(layer("back")->getShownFile(), "bg2.png");
    }
}

TEST_F(StageTest, AlphafadeFadesTheOldPictureOut)
{
    ASSERT_TRUE(play("@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n@@alphafade{\"time\":1000}\n\tdone\n"));
    // The old stage lies on the mask sprite above the new one, so the fade is read from the mask's
    // opacity and not from the back layer.
    engine::Sprite* mask = launcher()->getMaskLayer()->sprite();
    driver.advanceFrames(30);
    // The fade is linear: 30 of 60 frames leave 255 x 0.5 = 127.5, and 45 leave 255 x 0.25, about
    // 63. One frame changes the opacity by 4.25, so the tolerance of 5 allows for a start one
    // frame off.
    EXPECT_NEAR(mask->opacity(), 127, 5);
    driver.advanceFrames(15);
    EXPECT_NEAR(mask->opacity(), 63, 5);
}

TEST_F(StageTest, ColorflushRisesHoldsAndFades)
{
    ASSERT_TRUE(play("@@colorflush{\"color\":16711680}\n\tdone\n"));
    engine::Sprite* mask = launcher()->getMaskLayer()->sprite();
    // The advances add up to 1, 22, 27 and 40 frames, and the times in the comments below are
    // those totals at 60 frames a second.
    driver.advanceFrames(1);
    EXPECT_LT(mask->opacity(), 20);
    driver.advanceFrames(21);  // 367 ms: in
    EXPECT_GT(mask->opacity(), 240);
    driver.advanceFrames(5);   // 450 ms: holding
    EXPECT_GT(mask->opacity(), 240);
    driver.advanceFrames(13);  // 667 ms: half way out
    EXPECT_NEAR(mask->opacity(), 133, 20);
    // The script has to wait for the whole flash. At 40 frames there is still no text, and the
    // last check gives it 20 more, so everything has to end within about one second.
    EXPECT_EQ(message(), "");
    EXPECT_GE(framesUntilMessage("done\n", 20), 0);
}

TEST_F(StageTest, Shake2smallMovesOnlySidewaysAndReturns)
{
    ASSERT_TRUE(play("@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n"
                     "@@screeneffect{\"target\":\"back\",\"type\":\"shake2small\",\"x\":10,\"y\":0,\"time\":600}\n\tdone\n"));
    engine::Node* back = layer("back");
    // Taken while the effect is already running but before this test advances a frame, so it
    // serves as the resting place that the end is compared with.
    engine::Vec2 start = back->position();
    EXPECT_EQ(state(), ScriptLauncher::ScreenEffect);
    float furthest = 0;
    // 600 ms are 36 frames. The loop also stops once the message shows, because the layer is then
    // back at rest.
    for (int i = 0; i < 36 && message().empty(); ++i) {
        driver.advanceFrames(1);
        EXPECT_FLOAT_EQ(back->position().y, start.y);
        furthest = std::max(furthest, std::abs(back->position().x - start.x));
    }
    // Without this a shake that did not move at all would pass, since the layer would trivially be
    // back at its start. More than half of the 10 asked for has to be reached.
    EXPECT_GT(furthest, 5);
    EXPECT_GE(framesUntilMessage("done\n", 5), 0);
    EXPECT_FLOAT_EQ(back->position().x, start.x);
    EXPECT_FLOAT_EQ(back->scale(), 1);
}

TEST_F(StageTest, UnknownScreeneffectEndsAtOnce)
{
    ASSERT_TRUE(play("@@screeneffect{\"target\":\"back\",\"type\":\"wobble\"}\n\tdone\n"));
    // A type the command does not know must not leave the launcher waiting for an effect that will
    // not finish, so the message is there without a frame advanced.
    EXPECT_EQ(message(), "done\n");
}

TEST_F(StageTest, EffectMovesThroughItsPatternsAtTheirTimes)
{
    // Names with a dollar sign move by an amount, plain names move to a place. The last pattern is
    // unknown and is passed over, adding no time to the two moves of 500 ms.
    ASSERT_TRUE(play("@@image{\"file\":\"tall.png\",\"target\":\"chara1\"}\n@@alphafade{\"time\":0}\n"
                     "@@effect{\"target\":\"chara1\",\"patterns\":[{\"pattern\":\"move\",\"time\":500,\"params\":{\"$x\":100,\"$y\":40}},"
                     "{\"pattern\":\"move\",\"time\":500,\"params\":{\"x\":480,\"y\":0,\"alpha\":0}},{\"pattern\":\"unknown\"}]}\n\tdone\n"));
    engine::Node* chara = layer("chara1");
    EXPECT_EQ(state(), ScriptLauncher::Busy);
    driver.advanceFrames(30);
    EXPECT_NEAR(chara->position().x, 100, 1);
    // The relative y counts downwards: from -120 a $y of 40 leads to -160, not -80.
    EXPECT_NEAR(chara->position().y, -160, 1);
    driver.advanceFrames(15);
    // Half way through the second move: x runs from 100 to 0, because 480 from the left edge is
    // the centre, and opacity runs from 255 to 0 over the same 30 frames.
    EXPECT_NEAR(chara->position().x, 50, 2);
    EXPECT_NEAR(chara->opacity(), 128, 10);
    EXPECT_GE(framesUntilMessage("done\n", 20), 0);
    EXPECT_NEAR(chara->position().x, 0, 0.01);
    // A plain y of 0 in a move is the centre line, unlike y in an image command, which lifts the
    // picture from the bottom edge.
    EXPECT_NEAR(chara->position().y, 0, 0.01);
    EXPECT_EQ(chara->opacity(), 0);
}

TEST_F(StageTest, VibrationSwingsAndComesBack)
{
    // At 100 ms a segment, 500 ms with a repeat of 2 makes five segments. The first reaches +8 and
    // the second crosses to -8; the layer has to be back at 0 by the end.
    ASSERT_TRUE(play("@@effect{\"target\":\"back\",\"patterns\":[{\"pattern\":\"vibration\",\"time\":500,\"repeat\":2,\"x\":8}]}\n\tdone\n"));
    engine::Node* back = layer("back");
    driver.advanceFrames(6);  // one segment of 100 ms
    EXPECT_NEAR(back->position().x, 8, 0.5);
    driver.advanceFrames(6);
    EXPECT_NEAR(back->position().x, -8, 0.5);
    EXPECT_GE(framesUntilMessage("done\n", 40), 0);
    EXPECT_NEAR(back->position().x, 0, 0.01);
}

TEST_F(StageTest, EffectsWithoutUsablePatternOrWithBrokenSwingsEndAtOnce)
{
    // No patterns, an unknown pattern, a negative repeat and a matrix with too few numbers. None
    // gives an action to run, and the script has to go on at once or the story would stay stuck.
    for (const char* effect : {"@@effect{}", "@@effect{\"patterns\":[{\"pattern\":\"spin\"}]}",
                               "@@effect{\"patterns\":[{\"pattern\":\"vibration\",\"repeat\":-0.5}]}",
                               "@@effect{\"patterns\":[{\"pattern\":\"colorMatrix\",\"params\":{\"matrix\":[1,2]}}]}"}) {
        SCOPED_TRACE(effect);
        if (host) host->removeFromParent();
        ASSERT_TRUE(play(std::string(effect) + "\n\tdone\n"));
        EXPECT_EQ(message(), "done\n");
    }
}

TEST_F(StageTest, LoopRunsOnUntilItsEffectcommand)
{
    // One round is 30 to the right and 30 back in 200 ms each, so it lasts 24 frames and ends
    // where it began. The command for "other" names no running effect and must leave "sway" alone.
    ASSERT_TRUE(play("@@effect{\"id\":\"sway\",\"target\":\"back\",\"loop\":true,\"wait\":true,"
                     "\"patterns\":[{\"pattern\":\"move\",\"time\":200,\"params\":{\"$x\":30}},{\"pattern\":\"move\",\"time\":200,\"params\":{\"$x\":-30}}]}\n"
                     "\tgoing on\n@@effectcommand{\"id\":\"other\"}\n\tstill\n@@effectcommand{\"id\":\"sway\"}\n\tstopped\n"));
    // A loop with "wait" runs as one without: the script goes on at once.
    EXPECT_EQ(message(), "going on\n");
    engine::Node* back = layer("back");
    // 100 frames are more than four rounds, so an effect still running here really loops and is
    // not just finishing its first pass.
    driver.advanceFrames(100);
    EXPECT_TRUE(launcher()->runningEffects->has("sway"));
    EXPECT_GT(back->numberOfRunningActions(), 0u);
    tapCentre();
    EXPECT_EQ(message(), "still\n");
    EXPECT_TRUE(launcher()->runningEffects->has("sway"));
    // Moves the layer well away from where a round begins. Otherwise the check for 0 after the
    // stop could pass without the stop having moved anything.
    driver.advanceFrames(7);
    EXPECT_GT(std::abs(back->position().x), 1);
    tapCentre();
    EXPECT_EQ(message(), "stopped\n");
    EXPECT_FALSE(launcher()->runningEffects->has("sway"));
    EXPECT_EQ(back->numberOfRunningActions(), 0u);
    // Brought to the end of its sequence: where it started.
    EXPECT_NEAR(back->position().x, 0, 0.01);
}

TEST_F(StageTest, EffectInSkipModeJumpsToItsEndAndAdvancesOnce)
{
    // Skip stops at the first unread message: a second advance would pass it.
    ASSERT_TRUE(start({{"s1", "@@effect{\"target\":\"back\",\"patterns\":[{\"pattern\":\"move\",\"time\":800,\"params\":{\"$x\":60}}]}\n"
                               "@@effect{\"target\":\"back\",\"wait\":false,\"patterns\":[{\"pattern\":\"move\",\"time\":800,\"params\":{\"$x\":40}}]}\n"
                               "\tfirst\n@@message\n\tsecond\n"}},
                      [](ScriptLauncher* l) {
                          l->setTextSpeed(0);
                          // This lets skip mode halt at text that has not been read. play() has no
                          // switch for it, so the test calls start with a callback of its own.
                          l->setNotReadingTextSkip(false);
                          l->setSkipMode(true);
                      }));
    // Both relative moves jump to their ends and add up, 60 + 40 = 100, although the second does
    // not hold the script.
    EXPECT_NEAR(layer("back")->position().x, 100, 0.01);
    EXPECT_EQ(message(), "first\n");
    // A late second advance would show within these 60 frames, which are longer than the 800 ms
    // either move would take.
    driver.advanceFrames(60);
    EXPECT_EQ(message(), "first\n");
    EXPECT_TRUE(launcher()->runningEffects->empty());
}

TEST_F(StageTest, StopLauncherEndsRunningEffectsWhereTheyEnd)
{
    ASSERT_TRUE(play("@@effect{\"id\":\"e\",\"target\":\"back\",\"wait\":false,\"patterns\":[{\"pattern\":\"move\",\"time\":1000,\"params\":{\"$x\":90}}]}\n\tdone\n"));
    driver.advanceFrames(10);
    launcher()->stopLauncher();
    // Ten of 60 frames bring the layer only to about 15. Stopping carries the move to its end at
    // 90, so the stage is left as the finished story would have it.
    EXPECT_NEAR(layer("back")->position().x, 90, 0.01);
    EXPECT_TRUE(launcher()->runningEffects->empty());
}

class SkeletonTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        copySkeleton(*dir, "sd_bras_001");
    }
    // Uses the chara1 layer without a check, so it may be called only after play has succeeded.
    // The skeleton itself can be null, which callers test for.
    engine::SkeletonNode* skeleton() const { return layer("chara1")->skeleton(); }
    // Ends with a fade of no length, so the skeleton is already shown when the commands a test
    // adds after it run.
    const char* const show = "@@image{\"file\":\"sd_bras_001.atlas\",\"target\":\"chara1\",\"spineScale\":0.5,\"flipX\":true}\n@@alphafade{\"time\":0}\n";
};

TEST_F(SkeletonTest, SkeletonStandsOnTheBottomEdgeMirroredAndScaled)
{
    ASSERT_TRUE(play(std::string(show) + "@@image{\"file\":\"sd_bras_001.atlas\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n\tdone\n"));
    // The back layer's skeleton without "spineScale" has its natural size.
    ASSERT_TRUE(layer("back")->skeleton());
    EXPECT_FLOAT_EQ(layer("back")->skeleton()->scaleX(), 1);
    // The layer of a skeleton sits on the bottom edge, 320 below the centre, whatever the height
    // of the figure; a picture's layer sits half its height above that edge.
    EXPECT_FLOAT_EQ(layer("back")->position().y, -320);
    // A background change hid the character skeleton's layer.
    EXPECT_FALSE(layer("chara1")->isVisible());
}

TEST_F(SkeletonTest, MirrorAndScale)
{
    ASSERT_TRUE(play(std::string(show) + "\tdone\n"));
    ASSERT_TRUE(skeleton());
    // The mirror is a negative horizontal scale. It multiplies with spineScale and leaves the
    // vertical scale positive.
    EXPECT_FLOAT_EQ(skeleton()->scaleX(), -0.5f);
    EXPECT_FLOAT_EQ(skeleton()->scaleY(), 0.5f);
    EXPECT_FLOAT_EQ(layer("chara1")->position().y, -320);
}

TEST_F(SkeletonTest, LayercommandQueuesLoopsAndRepeats)
{
    // Fixes the random part of the pause at 250 ms, so the length of the repeat can be worked out
    // below. The source serves the whole engine, which is why an empty one is set at the end.
    engine::setRandom32Source([] { return 250u; });
    // The first two numbers of an entry are the track and the count. A count of 2 queues two runs,
    // -1 loops, -2 repeats with pauses, and 0 plays nothing, so track 3 stays empty. The sixth
    // value sets the speed.
    ASSERT_TRUE(play(std::string(show) +
                     "@@layercommand{\"target\":\"chara1\",\"wait\":false,\"spineCommand\":[[\"win\",0,2,0,0,1,true],[\"idle\",1,-1,0,0,2,false],"
                     "[\"win\",2,-2,500,1000,1,false],[\"idle\",3,0]]}\n\tdone\n"));
    engine::SkeletonNode* node = skeleton();
    ASSERT_TRUE(node);
    EXPECT_EQ(message(), "done\n");
    ASSERT_TRUE(node->current(0));
    EXPECT_EQ(node->current(0)->animationName(), "win");
    EXPECT_FALSE(node->current(0)->loop());
    ASSERT_TRUE(node->current(1));
    EXPECT_TRUE(node->current(1)->loop());
    EXPECT_FLOAT_EQ(node->current(1)->timeScale(), 2);
    EXPECT_FALSE(node->current(3));
    // The repeat starts on the next frame and pauses 0.5 s + 250 ms after each run.
    driver.advanceFrames(1);
    // Kept for comparison, because the repeat plays the same animation and its name cannot tell
    // the two runs apart.
    auto first = node->current(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->animationName(), "win");
    float run = first->animationEnd();
    // Waits for one run and its pause of 0.75 s, rounded up to whole frames with two to spare. A
    // run of 1 s would give 105 + 2 = 107 frames.
    driver.advanceFrames(int(std::ceil((run + 0.75f) * 60)) + 2);
    ASSERT_TRUE(node->current(2));
    EXPECT_NE(node->current(2), first);
    engine::setRandom32Source({});
}

TEST_F(SkeletonTest, LayercommandWaitEndsWithItsEntries)
{
    // There is no "wait" key, so the command holds the script by default until its counted entries
    // are done.
    ASSERT_TRUE(play(std::string(show) + "@@layercommand{\"target\":\"chara1\",\"spineCommand\":[[\"win\",0,2],[\"idle\",1,-1]]}\n\tdone\n"));
    EXPECT_EQ(state(), ScriptLauncher::Busy);
    float run = skeleton()->current(0)->animationEnd();
    int frames = framesUntilMessage("done\n", 2000);
    ASSERT_GE(frames, 0);
    // Two runs of the animation (the second may begin while the first mixes out); the
    // looping track does not hold the script.
    EXPECT_GE(frames, (2 * run - ImageLayer::kSkeletonMix) * 60 - 3);
    EXPECT_LE(frames, 2 * run * 60 + 3);
}

TEST_F(SkeletonTest, LayercommandWithNothingToWaitForEndsAtOnce)
{
    // A layer without a skeleton, a command without entries, and a single looping entry. Waiting
    // for any of these would hold the script for good.
    for (const char* command : {"@@layercommand{\"target\":\"back\",\"spineCommand\":[[\"win\",0,2]]}",
                                "@@layercommand{\"target\":\"chara1\"}", "@@layercommand{\"target\":\"chara1\",\"spineCommand\":[[\"idle\",0,-1]]}"}) {
        SCOPED_TRACE(command);
        if (host) host->removeFromParent();
        ASSERT_TRUE(play(std::string(show) + command + "\n\tdone\n"));
        EXPECT_GE(framesUntilMessage("done\n", 2), 0);
    }
}

TEST_F(StageTest, ParticleStartsStopsAndIgnoresMissingFiles)
{
    // The particle file is copied under the name the scene uses, while the picture keeps its own.
    // No snow.plist is written, so the last command meets a missing file.
    std::filesystem::copy_file(testsupport::sampleContentDir() / "app" / "UnLock.plist", dir->path() / "rain.plist");
    for (const char* png : {"particle_star.png"})
        std::filesystem::copy_file(testsupport::sampleContentDir() / "app" / png, dir->path() / png);
    // The same command starts and stops: with a file it starts particles under the id, and without
    // one it ends those that run under it.
    ASSERT_TRUE(play("@@particle{\"id\":\"rain\",\"file\":\"rain.plist\"}\n\ton\n@@particle{\"id\":\"rain\"}\n\toff\n"
                     "@@particle{\"id\":\"snow\",\"file\":\"snow.plist\"}\n\tmissing\n"));
    EXPECT_EQ(message(), "on\n");
    auto* rain = launcher()->particles->get<engine::ParticleSystem>("rain");
    ASSERT_TRUE(rain);
    EXPECT_EQ(rain->parent(), launcher()->getParticleArea());
    // Half the height of the 640-high stage, which is its top edge when counted from the centre.
    EXPECT_FLOAT_EQ(rain->position().y, 320);
    tapCentre();
    EXPECT_EQ(message(), "off\n");
    EXPECT_FALSE(launcher()->particles->has("rain"));
    // Dropping the entry from the registry is not enough: the node has to leave the stage as well,
    // or the particles would stay visible.
    EXPECT_TRUE(launcher()->getParticleArea()->children().empty());
    tapCentre();
    EXPECT_EQ(message(), "missing\n");
    EXPECT_TRUE(launcher()->getParticleArea()->children().empty());
}

} // namespace
} // namespace storytest

namespace storytest {
namespace {

// A story left for another (a scene replacing a scene) stops only its own commands.
TEST_F(StageTest, StoppingAnOldLauncherLeavesTheNewOnesCommandsRunning)
{
    ASSERT_TRUE(play("@@wait{\"time\":5000}\n\told\n"));
    // Holds the old host once it has left the tree and the next play has replaced it, so its
    // launcher can still be stopped later.
    engine::RefPtr<StoryHost> old(host);
    host->removeFromParent();
    ASSERT_TRUE(play("@@image{\"file\":\"bg1.png\",\"target\":\"back\"}\n@@alphafade{\"time\":300}\n\tnew\n"));
    old->launcher()->stopLauncher();
    // The fade lasts 18 frames. If stopping the old launcher ended the new one's fade as well, the
    // message would show at once and the count would fall below 15.
    EXPECT_GE(framesUntilMessage("new\n", 40), 15);
}

} // namespace
} // namespace storytest

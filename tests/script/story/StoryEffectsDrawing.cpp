// What the player sees of transitions, colour matrices and movies: pixels of drawn frames.
#include "tests/script/story/StoryFixture.h"

#include "engine/TextureCache.h"
#include "engine/render/Image.h"
#include "engine/render/Screenshot.h"
#include "engine/video/MovieNode.h"
#include "script/ImageLayer.h"
#include "script/SaveObject.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/SampleContent.h"

#include <cstdlib>
#include <filesystem>

namespace storytest {
namespace {

struct Rgb {
    int r, g, b;
};

// Draws the stage into a hidden window and keeps the last frame for at(). The pictures are written
// after StoryTest::SetUp() because that call creates dir. Teardown drops the scene, then the
// cached textures, then the window whose GL context they need.
class EffectsDrawing : public StoryTest {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(window_.open(960, 640, &error)) << error;
        StoryTest::SetUp();
        writePicture(*dir, "blue.png", 960, 640, 0x0000ffff);
        writePicture(*dir, "red.png", 960, 640, 0xff0000ff);
        // Dark on the left, light on the right.
        std::vector<uint8_t> ramp(256 * 4 * 4);
        // Red, green and blue all take the column number and alpha stays 255, so column 0 is
        // black, column 128 mid grey and column 255 white.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 256; ++x)
                for (int c = 0; c < 4; ++c) ramp[size_t((y * 256 + x) * 4 + c)] = c == 3 ? 255 : uint8_t(x);
        engine::RefPtr<engine::Image>(engine::Image::createWithPixels(256, 4, std::move(ramp)))->saveToFile(dir->file("ramp.png"));
    }
    void TearDown() override
    {
        StoryTest::TearDown();
        engine::TextureCache::shared().removeAllTextures();
        window_.close();
    }
    void draw()
    {
        window_.beginFrame();
        scene->visit(window_.renderer(), engine::Transform{});
        window_.renderer().endFrame();
        frame_ = window_.renderer().readPixels(0, 0, 960, 640);
        if (const char* shot = std::getenv("STORY_SHOT")) engine::saveScreenshot(window_.renderer(), window_.context(), shot);
    }
    // Window pixel, y from the top, of the last drawn frame.
    Rgb at(int x, int y) const
    {
        uint32_t p = frame_->rgbaAt(x, y);
        return {int(p >> 24 & 0xff), int(p >> 16 & 0xff), int(p >> 8 & 0xff)};
    }
    // Blue shown first, then red prepared and revealed by the command.
    bool startTransition(const std::string& command)
    {
        // The fade with time 0 puts blue on show at once; the red image after it stays unseen
        // until the tested command reveals it. The message done comes last, so its text tells that
        // the command has let the script go on.
        return start({{"s1", "@@image{\"file\":\"blue.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n"
                             "@@image{\"file\":\"red.png\",\"target\":\"back\"}\n" + command + "\n\tdone\n"}},
                     [](ScriptLauncher* l) { l->setTextSpeed(0); });
    }
    testsupport::HiddenWindow window_;
    engine::RefPtr<engine::Image> frame_;
};

// One transition and two places to look at while it runs. framesToEnd counts on from framesToLook:
// a fade of 1000 ms takes 60 frames, is looked at after 30 and is over well before 30 + 40.
struct MixCase {
    const char* name;
    const char* command;
    int framesToLook;
    // Where to look (y 300 from the top) and what each place shows then.
    int x1;
    Rgb at1;
    int x2;
    Rgb at2;
    int framesToEnd;
};

class MixDrawing : public EffectsDrawing, public ::testing::WithParamInterface<MixCase> {};

// Compares channel by channel, limits included: with the default of 40, a wanted red of 128
// accepts 88 to 168.
bool near(Rgb got, Rgb want, int tolerance = 40)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance && std::abs(got.b - want.b) <= tolerance;
}

TEST_P(MixDrawing, PartWayShowsTheMixThenTheNewPicture)
{
    const MixCase& c = GetParam();
    ASSERT_TRUE(startTransition(c.command));
    driver.advanceFrames(c.framesToLook);
    draw();
    Rgb a = at(c.x1, 300), b = at(c.x2, 300);
    EXPECT_TRUE(near(a, c.at1)) << a.r << "," << a.g << "," << a.b;
    EXPECT_TRUE(near(b, c.at2)) << b.r << "," << b.g << "," << b.b;
    driver.advanceFrames(c.framesToEnd);
    EXPECT_EQ(message(), "done\n");
    draw();
    EXPECT_TRUE(near(at(c.x1, 300), {255, 0, 0}, 10));
    EXPECT_TRUE(near(at(c.x2, 300), {255, 0, 0}, 10));
}

// The places lie on either side of the moving edge. The ramp is 256 wide for a stage of 960, so x
// 60 falls on grey 16 and x 900 on grey 240, while a quarter of the way in the edge is near 64.
// For the blind, x 20 and x 80 lie left and right of 48, the middle of the first bar.
INSTANTIATE_TEST_SUITE_P(
    Story, MixDrawing,
    ::testing::Values(
        // Half way through a fade the old blue covers the new red at half strength.
        MixCase{"Alphafade", "@@alphafade{\"time\":1000}", 30, 480, {128, 0, 127}, 100, {128, 0, 127}, 40},
        // A quarter in, the dark side of the mask has given way; the light side still shows the old.
        MixCase{"Alphamask", "@@alphamask{\"pattern\":\"ramp.png\",\"duration\":2000}", 30, 60, {255, 0, 0}, 900, {0, 0, 255}, 100},
        MixCase{"AlphamaskReverse", "@@alphamask{\"pattern\":\"ramp.png\",\"duration\":2000,\"reverse\":true}", 30, 60, {0, 0, 255}, 900,
                {255, 0, 0}, 100},
        // Bars of 96 units: the first half of each bar has closed.
        MixCase{"Blind", "@@blind{\"time\":1000,\"barSize\":96}", 30, 20, {255, 0, 0}, 80, {0, 0, 255}, 40},
        MixCase{"Mosaic", "@@mosaic{\"time\":1000}", 30, 20, {255, 0, 0}, 900, {255, 0, 0}, 40},
        MixCase{"Zoom", "@@zoom{\"time\":600}", 18, 480, {255, 0, 0}, 20, {255, 0, 0}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectsDrawing, ColorflushFlashesRed)
{
    ASSERT_TRUE(start({{"s1", "@@image{\"file\":\"blue.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n@@colorflush{\"color\":16711680}\n\tdone\n"}}));
    // 16711680 is 0xff0000, pure red. The flash has to cover the stage at frame 25 and be gone by
    // frame 65.
    driver.advanceFrames(25);
    draw();
    EXPECT_TRUE(near(at(480, 300), {255, 0, 0}, 15));
    driver.advanceFrames(40);
    draw();
    EXPECT_TRUE(near(at(480, 300), {0, 0, 255}, 15));
}

TEST_F(EffectsDrawing, GreyMatrixThenIdentityRestoresTheStandardProgram)
{
    // Each matrix is four rows of five, one row per output channel, with the fifth number 0
    // throughout. The first gives red, green and blue alike 0.3 of the old red, 0.59 of the green
    // and 0.11 of the blue, so a red of 255 becomes 76.5, checked below as 76 within 6.
    ASSERT_TRUE(start({{"s1", "@@image{\"file\":\"red.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n"
                              "@@effect{\"target\":\"back\",\"patterns\":[{\"pattern\":\"colorMatrix\",\"time\":500,\"params\":{\"matrix\":"
                              "[0.3,0.59,0.11,0,0,0.3,0.59,0.11,0,0,0.3,0.59,0.11,0,0,0,0,0,1,0]}}]}\n\tgrey\n"
                              "@@effect{\"target\":\"back\",\"patterns\":[{\"pattern\":\"colorMatrix\",\"time\":500,\"params\":{\"matrix\":"
                              "[1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0]}}]}\n\tcolour\n"}},
                      [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    auto* back = dynamic_cast<ImageLayer*>(launcher()->findLayer("back"));
    driver.advanceFrames(15);
    draw();
    // Half way the old red is half turned grey, over the layer that is grey already.
    Rgb half = at(480, 300);
    // Half of 255 and half of 76 come to about 166; the wide limits shut out both plain red and
    // finished grey.
    EXPECT_GT(half.r, 100);
    EXPECT_LT(half.r, 230);
    // The cap of 40 frames, more than the 30 that 500 ms take, makes a stuck script fail the check
    // below instead of hanging the test.
    for (int i = 0; i < 40 && message() != "grey\n"; ++i) driver.advanceFrames(1);
    ASSERT_EQ(message(), "grey\n");
    draw();
    EXPECT_TRUE(near(at(480, 300), {76, 76, 76}, 6));
    EXPECT_TRUE(back->program());
    tapCentre();
    for (int i = 0; i < 40 && message() != "colour\n"; ++i) driver.advanceFrames(1);
    ASSERT_EQ(message(), "colour\n");
    // No program of its own means the layer is drawn with the standard one again, so the identity
    // matrix must not leave a custom program behind.
    EXPECT_FALSE(back->program());
    draw();
    EXPECT_TRUE(near(at(480, 300), {255, 0, 0}, 6));
}

TEST_F(EffectsDrawing, ALoadedSaveLooksTheSameAndItsThumbnailShowsTheStage)
{
    writePicture(*dir, "tall.png", 200, 400, 0x20ff20ff);
    std::map<std::string, std::string> scenes{
        {"s1", "@@image{\"file\":\"blue.png\",\"target\":\"back\"}\n@@image{\"file\":\"tall.png\",\"target\":\"chara1\",\"x\":700}\n"
               "@@alphafade{\"time\":200}\n@@message{\"label\":\"名前\"}\n\t保存する場面\n"},
        {"other", "@@image{\"file\":\"red.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n\t別の場面\n"}};
    auto fast = [](ScriptLauncher* l) {
        l->setTextSpeed(0);
        l->setThumbnailSize({240, 160});
    };
    ASSERT_TRUE(start(scenes, "s1", kSystemDat, fast));
    for (int i = 0; i < 60 && message() != "保存する場面\n"; ++i) driver.advanceFrames(1);
    draw();
    // draw() will replace frame_, so this second reference keeps the picture from before the load.
    engine::RefPtr<engine::Image> before(frame_);
    engine::RefPtr<SaveObject> save(launcher()->saveData("slot"));
    ASSERT_TRUE(save->getThumbnail());
    ASSERT_EQ(save->getThumbnail()->width(), 240);
    if (const char* shot = std::getenv("STORY_THUMB")) save->getThumbnail()->saveToFile(shot);
    // The thumbnail is the stage made small: blue behind, the green figure on the right.
    uint32_t back = save->getThumbnail()->rgbaAt(40, 40), figure = save->getThumbnail()->rgbaAt(175, 110);
    // At 240 x 160 the thumbnail is a quarter of the stage each way: (40, 40) stands for (160,
    // 160) on the blue and (175, 110) for (700, 440) on the figure.
    EXPECT_GT(int(back >> 8 & 0xff), 200);
    EXPECT_GT(int(figure >> 16 & 0xff), 200);
    // The old host has to leave the scene first: start() only overwrites the pointer, and the
    // stage of the old one would stay in the scene beside the new.
    host->removeFromParent();
    ASSERT_TRUE(start(scenes, "other", kSystemDat, fast));
    // The load runs over a different scene with a red stage, so whatever it fails to put back
    // shows up as differing pixels.
    launcher()->loadData(save.get());
    for (int i = 0; i < 60 && message() != "保存する場面\n"; ++i) driver.advanceFrames(1);
    ASSERT_EQ(message(), "保存する場面\n");
    draw();
    int differing = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x) differing += before->rgbaAt(x, y) != frame_->rgbaAt(x, y);
    // The same screen; only the blinking wait icon may be in another phase.
    EXPECT_LT(differing, 32 * 32 + 64);
}

TEST_F(EffectsDrawing, AMovieShowsInsideTheWindow)
{
    std::filesystem::copy_file(testsupport::sampleContentDir() / "serve" / "story_sample" / "op.mp4", dir->path() / "op.mp4");
    ASSERT_TRUE(start({{"s1", "@@image{\"file\":\"red.png\",\"target\":\"back\"}\n@@alphafade{\"time\":0}\n@@movie{\"file\":\"op.mp4\"}\n\tafter\n"}}));
    // The script runs up to the movie inside start(), so the node can be looked up without
    // advancing a frame.
    auto* movie = dynamic_cast<engine::MovieNode*>(findKind(scene, "MovieNode"));
    ASSERT_TRUE(movie);
    EXPECT_TRUE(movie->drawsPictures());
    ASSERT_TRUE(playUntil([&] { return movie->framesShown() >= 5; }, 10));
    draw();
    // The field at the bottom, the sky at the top; none of the red stage behind it.
    Rgb field = at(480, 600), sky = at(480, 30);
    // Only the balance of the channels is compared, since decoded video does not give exact
    // colours.
    EXPECT_GT(field.g, field.r + 40) << field.r << "," << field.g << "," << field.b;
    EXPECT_GT(sky.b, sky.r) << sky.r << "," << sky.g << "," << sky.b;
    EXPECT_FALSE(near(at(100, 300), {255, 0, 0}, 60));
    ASSERT_TRUE(playUntil([&] { return message() == "after\n"; }, 15));
    draw();
    EXPECT_TRUE(near(at(480, 300), {255, 0, 0}, 10));
}

} // namespace
} // namespace storytest

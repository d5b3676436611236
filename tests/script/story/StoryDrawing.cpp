// What the player sees of the read colour: the pixels of a message shown the second time.
#include "tests/script/story/StoryFixture.h"

#include "engine/render/Image.h"
#include "engine/render/Screenshot.h"
#include "engine/TextureCache.h"
#include "tests/support/HiddenWindow.h"

namespace storytest {
namespace {

// The window opens before the base fixture builds the scene and closes after the scene and the
// cached textures are gone, because releasing textures needs their GL context.
class StoryDrawing : public StoryTest {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(window_.open(960, 640, &error)) << error;
        StoryTest::SetUp();
    }
    void TearDown() override
    {
        StoryTest::TearDown();
        engine::TextureCache::shared().removeAllTextures();
        window_.close();
    }

    // Pixels of the message box (top left at 80, 496 from the top) near the colour.
    int pixelsNear(uint8_t r, uint8_t g, uint8_t b)
    {
        window_.beginFrame();
        scene->visit(window_.renderer(), engine::Transform{});
        window_.renderer().endFrame();
        if (const char* shot = std::getenv("STORY_SHOT")) engine::saveScreenshot(window_.renderer(), window_.context(), shot);
        engine::RefPtr<engine::Image> image(window_.renderer().readPixels(0, 0, 960, 640));
        int count = 0;
        // The area follows from the msg layer in kSystemDat: 40 + 40 left padding gives x 80, 440
        // + 56 top padding gives y 496.
        for (int y = 496; y < 560; ++y)
            for (int x = 80; x < 700; ++x) {
                uint32_t p = image->rgbaAt(x, y);  // rows top down
                int pr = (p >> 24) & 0xff, pg = (p >> 16) & 0xff, pb = (p >> 8) & 0xff;
                // White and the read colour a0a0ff differ by 95 in red and green, so with a margin
                // below 12 no pixel counts for both.
                if (std::abs(pr - r) < 12 && std::abs(pg - g) < 12 && std::abs(pb - b) < 12) ++count;
            }
        return count;
    }

    testsupport::HiddenWindow window_;
};

TEST_F(StoryDrawing, AMessageShownAgainIsDrawnInTheReadColour)
{
    // The scene calls itself after its only message, so the tap that leaves the message shows it
    // again, now as already read.
    ASSERT_TRUE(start({{"s1", "\t■■■■■■\n@@call{\"id\":\"s1\"}\n"}}, [](ScriptLauncher* l) { l->setTextSpeed(0); }));
    driver.advanceFrames(1);
    int whiteFirst = pixelsNear(255, 255, 255), readFirst = pixelsNear(0xa0, 0xa0, 0xff);
    EXPECT_GT(whiteFirst, 200);
    // A tenth leaves room for blended pixels at the glyph edges.
    EXPECT_LT(readFirst, whiteFirst / 10);
    tapCentre();
    driver.advanceFrames(1);
    int whiteAgain = pixelsNear(255, 255, 255), readAgain = pixelsNear(0xa0, 0xa0, 0xff);
    EXPECT_GT(readAgain, 200);
    EXPECT_LT(whiteAgain, readAgain / 10);
}

} // namespace
} // namespace storytest

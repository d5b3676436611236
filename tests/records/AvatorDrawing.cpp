#include "tests/records/RecordsFixture.h"

#include "engine/render/Image.h"
#include "engine/render/Screenshot.h"
#include "records/Avator.h"
#include "tests/support/HiddenWindow.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

// A hidden window whose design size equals its pixels, with the sample content installed.
class AvatorDrawing : public RecordFixture {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(window_.open(kWidth, kHeight, &error)) << error;
        RecordFixture::SetUp();
    }
    void TearDown() override
    {
        // GL objects must go while their context exists.
        RecordFixture::TearDown();
        window_.close();
    }

    // Draws the stage; with a path, also writes the frame as a screenshot.
    engine::Image* draw(const std::string& screenshot = {})
    {
        window_.beginFrame();
        stage->visit(window_.renderer(), engine::Transform{});
        window_.renderer().endFrame();
        if (!screenshot.empty()) {
            EXPECT_TRUE(engine::saveScreenshot(window_.renderer(), window_.context(), screenshot)) << screenshot;
        }
        return window_.renderer().readPixels(0, 0, kWidth, kHeight);
    }
    static uint32_t at(const engine::Image* image, engine::Vec2 p)
    {
        return image->rgbaAt(static_cast<int>(p.x), image->height() - 1 - static_cast<int>(p.y));
    }

    testsupport::HiddenWindow window_;
};

} // namespace

// A master character with a master weapon, loaded from the sample data, is drawn as its
// skeleton, and the weapon's own picture sits on the skeleton's weapon slot.
TEST_F(AvatorDrawing, CharacterSkeletonCarriesItsWeapon)
{
    engine::Dictionary* avators = parseObject(sampleFile("serve/GDT/GDT_avator.json"));
    engine::Dictionary* weapons = parseObject(sampleFile("serve/GDT/GDT_weapon.json"));
    engine::Array* data = avators->getArray("1");
    ASSERT_TRUE(data && weapons->getArray("101"));
    data = data->copy();
    data->removeAt(22);
    data->insert(22, weapons->getArray("101"));
    Avator* a = Avator::load(data);
    ASSERT_TRUE(a->getWeapon());
    a->setPosition({kWidth / 2.0f, 50});
    a->setScale(0.45f);
    stage->addChild(a);
    a->setupImage();
    ASSERT_TRUE(a->skeleton());
    step(1.0f / 60);

    // A point well out along the blade, and the middle of the torso, in window coordinates.
    const std::vector<engine::Vec2> blade = a->skeleton()->regionCorners("weapon");
    ASSERT_EQ(blade.size(), 4u);
    const engine::Vec2 bladeLocal = blade[0] + (blade[1] - blade[0]) * 0.75f + (blade[2] - blade[0]) * 0.5f;
    const engine::Vec2 bladePoint = a->skeleton()->convertToWorldSpace(bladeLocal);
    const std::vector<engine::Vec2> torso = a->skeleton()->regionCorners("torso");
    ASSERT_EQ(torso.size(), 4u);
    const engine::Vec2 torsoPoint = a->skeleton()->convertToWorldSpace((torso[0] + torso[3]) * 0.5f);
    for (engine::Vec2 p : {bladePoint, torsoPoint}) {
        ASSERT_GE(p.x, 0);
        ASSERT_LT(p.x, kWidth);
        ASSERT_GE(p.y, 0);
        ASSERT_LT(p.y, kHeight);
    }

    const std::string shot = std::string(std::getenv("GDT_BINARY_DIR") ? std::getenv("GDT_BINARY_DIR") : ".") +
                             "/records-character-with-weapon.png";
    engine::Image* armed = draw(shot);
    ASSERT_TRUE(armed);
    EXPECT_NE(at(armed, torsoPoint), engine::rgba(0, 0, 0)) << "the skeleton is drawn";
    const uint32_t bladeColour = at(armed, bladePoint);
    EXPECT_NE(bladeColour, engine::rgba(0, 0, 0)) << "the weapon picture is on the slot";
    engine::Image* saved = engine::Image::createWithFile(shot);
    ASSERT_TRUE(saved) << shot;
    EXPECT_EQ(at(saved, bladePoint), bladeColour);

    // Taking the weapon away shows the blank picture there.
    a->changeWeapon(nullptr);
    engine::Image* bare = draw();
    EXPECT_EQ(at(bare, bladePoint), engine::rgba(0, 0, 0));
    EXPECT_EQ(at(bare, torsoPoint), at(armed, torsoPoint));
}

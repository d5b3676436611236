#include "WindowFixture.h"

#include "engine/Scene.h"
#include "records/Avator.h"
#include "records/Weapon.h"
#include "windows/DetailWindow.h"

using namespace engine;

namespace {

class DetailWindowTest : public WindowTest {
protected:
    void tapMedal(DetailWindow* window)
    {
        Node* medal = window->base()->childByTag(DetailWindow::kMedalTag);
        ASSERT_NE(medal, nullptr) << driver.describeScreen();
        driver.tap(centreOf(*medal));
        driver.advanceFrames(1);
    }
};

// A weapon's carrier and back again; touches during a fade change nothing.
TEST_F(DetailWindowTest, WeaponCarrierAndBack)
{
    const std::string sword = weaponRecord(21, 7, "はがねの剣", 2, 1, 12);
    setPlayer("[" + character(7, 33, 1, "ヴェシック", 3, 0, sword) + "]", "[" + sword + "]");
    DetailWindow* window = DetailWindow::create(Weapon::loadFromId(21));
    ASSERT_NE(window, nullptr);
    scene->addChild(window, DetailWindow::kZOrder);
    driver.advanceFrames(2);
    EXPECT_FALSE(window->isReady());
    tapMedal(window); // still fading in
    EXPECT_EQ(window->view(), 1);

    driver.advanceTime(0.6);
    EXPECT_TRUE(window->isReady());
    EXPECT_TRUE(driver.isTextVisible("はがねの剣"));
    EXPECT_TRUE(driver.isFrameVisible("detail_back.png"));
    // Two passives, awakened once: the second is locked.
    EXPECT_TRUE(driver.isFrameVisible("GDT_detail_skilllock.png"));

    tapMedal(window);
    EXPECT_EQ(window->view(), 0);
    ASSERT_NE(window->getAvator(), nullptr);
    EXPECT_EQ(window->getAvator()->id, 7);
    driver.advanceTime(0.6);
    EXPECT_TRUE(driver.isTextVisible("ヴェシック"));
    EXPECT_FALSE(driver.isTextVisible("はがねの剣"));

    tapMedal(window);
    EXPECT_EQ(window->view(), 1);
    driver.advanceTime(0.6);
    EXPECT_TRUE(driver.isTextVisible("はがねの剣"));

    // Closing fades out; a second touch on the close button meanwhile does nothing.
    driver.tap(centreOf(*window->closeButton()));
    driver.advanceTime(0.2);
    driver.tap(centreOf(*window->closeButton()));
    driver.advanceTime(0.5);
    EXPECT_EQ(SceneTest::findKind(scene, "DetailWindow"), nullptr);
}

// Without a weapon, or with a carrier that is no longer owned, the medal place opens nothing.
TEST_F(DetailWindowTest, NothingToSwitchTo)
{
    setPlayer("[" + character(7, 3, 1, "ひとり") + "]", "[" + weaponRecord(22, 99, "迷子の斧") + "]");
    for (DetailWindow* window : {DetailWindow::create(Avator::loadFromId(7)), DetailWindow::create(Weapon::loadFromId(22))}) {
        ASSERT_NE(window, nullptr);
        const int view = window->view();
        scene->addChild(window, DetailWindow::kZOrder);
        driver.advanceTime(0.6);
        EXPECT_EQ(window->base()->childByTag(DetailWindow::kMedalTag), nullptr);
        driver.tap({window->base()->convertToWorldSpace({324, 103})});
        driver.advanceFrames(2);
        EXPECT_EQ(window->view(), view);
        EXPECT_TRUE(window->isReady());
        window->removeFromParent();
    }
    EXPECT_EQ(DetailWindow::create(Avator::loadFromId(8)), nullptr);
}

} // namespace

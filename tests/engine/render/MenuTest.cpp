/*
 * Checks how menu items answer touches and which of their pictures they show. Touches go to the
 * shared dispatcher, which reaches a menu between its dispatchEnter and dispatchExit; the item
 * under the finger becomes selected and runs its callback when the finger lifts over it. Items and
 * toggles are also driven directly, without a menu. Because the dispatcher outlives a test, the
 * fixture clears it after each one.
 */
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

// Menus are driven by touches through the dispatcher, as the shell delivers them.
using namespace engine;

namespace {

// Layout and hit tests need just a size, so the texture is made from its dimensions and has no
// pixels.
Sprite* picture(float w, float h) { return Sprite::createWithTexture(Texture::createSizeOnly(int(w), int(h))); }

class MenuTouches : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Delegates go first, so the dispatcher is done with the menus before the pool lets its
        // objects go.
        TouchDispatcher::shared().removeAllDelegates();
        AutoreleasePool::drain();
    }
    // Sends a whole touch: down, a move to the lifting point (even when it is the same point),
    // then up. A fresh id for each tap keeps it apart from earlier touches.
    void tap(Vec2 down, Vec2 up)
    {
        auto& d = TouchDispatcher::shared();
        d.touchesBegan({{next_, down}});
        d.touchesMoved({{next_, up}});
        d.touchesEnded({{next_, up}});
        ++next_;
    }
    int next_ = 1;
};

} // namespace

TEST_F(MenuTouches, TapOnAnItemRunsItsCallbackAndPressedPictureShowsMeanwhile)
{
    int accepted = 0;
    Ref* sender = nullptr;
    Sprite* normal = picture(100, 40);
    Sprite* pressed = picture(100, 40);
    MenuItemSprite* accept = MenuItemSprite::create(normal, pressed, nullptr, [&](Ref* s) {
        ++accepted;
        sender = s;
    });
    ASSERT_TRUE(accept);
    // Relative to the menu: with the menu at (480, 320) the item's centre comes to (480, 50).
    accept->setPosition({0, -270});
    RefPtr<Menu> menu = Menu::createWithItems({accept});
    menu->setPosition({480, 320});  // item covers x 430..530, y 30..70
    menu->dispatchEnter();

    auto& d = TouchDispatcher::shared();
    d.touchesBegan({{1, {480, 50}}});
    EXPECT_TRUE(accept->isSelected());
    EXPECT_EQ(accept->shownImage(), pressed);
    EXPECT_FALSE(normal->isVisible());
    d.touchesEnded({{1, {480, 50}}});
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(sender, accept);
    EXPECT_EQ(accept->shownImage(), normal);

    tap({480, 50}, {700, 50});  // dragged off before lifting
    tap({10, 10}, {10, 10});    // outside every item
    EXPECT_EQ(accepted, 1);

    accept->setEnabled(false);
    tap({480, 50}, {480, 50});
    EXPECT_EQ(accepted, 1) << "disabled items ignore taps";
    menu->dispatchExit();
    // Enabled again, so that the unchanged count below is due to the menu's exit and not to the
    // disabled item.
    accept->setEnabled(true);
    tap({480, 50}, {480, 50});
    EXPECT_EQ(accepted, 1) << "a menu that left the scene takes no touches";
}

TEST_F(MenuTouches, DisabledPicturesAndTogglesUsedAsHitTestedNodes)
{
    Sprite* normal = picture(50, 50);
    Sprite* disabled = picture(50, 50);
    RefPtr<MenuItemSprite> plus = MenuItemSprite::create(normal, nullptr, disabled);
    EXPECT_EQ(plus->shownImage(), normal);
    plus->selected();
    EXPECT_EQ(plus->shownImage(), normal) << "no pressed picture: the normal one stays";
    plus->setEnabled(false);
    EXPECT_EQ(plus->shownImage(), disabled);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(normal->isVisible());
    EXPECT_EQ(MenuItemSprite::create(nullptr), nullptr);
    EXPECT_EQ(MenuItemSprite::createWithFrameNames("no-such-frame.png"), nullptr);

    int changes = 0;
    MenuItemSprite* off = MenuItemSprite::create(picture(60, 30));
    MenuItemSprite* on = MenuItemSprite::create(picture(60, 30));
    RefPtr<MenuItemToggle> skip = MenuItemToggle::createWithItems({off, on}, [&](Ref*) { ++changes; });
    EXPECT_EQ(skip->selectedIndex(), 0u);
    EXPECT_EQ(skip->contentSize(), Size(60, 30));
    // With two items, activating steps 0 to 1 and then back to 0, and runs the callback both
    // times.
    skip->activate();
    EXPECT_EQ(skip->selectedIndex(), 1u);
    EXPECT_EQ(skip->selectedItem(), on);
    EXPECT_TRUE(on->isVisible());
    EXPECT_FALSE(off->isVisible());
    skip->activate();
    EXPECT_EQ(skip->selectedIndex(), 0u);
    EXPECT_EQ(changes, 2);
    skip->setSelectedIndex(7);
    EXPECT_EQ(skip->selectedIndex(), 0u) << "out of range falls back to the first";

    // Hit tests by rectangle alone, the way pages test toggles without a menu.
    skip->setPosition({100, 100});
    // A 60×30 toggle centred on (100, 100) covers x 70..130 and y 85..115: 75 is inside, 135 is 5
    // past the right edge.
    EXPECT_TRUE(skip->rect().contains({75, 90}));
    EXPECT_FALSE(skip->rect().contains({135, 90}));
}

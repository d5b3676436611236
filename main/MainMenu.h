#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"

#include <string>
#include <vector>

namespace engine {
class LayerColor;
class MenuItemToggle;
class Sprite;
}
class MainLayer;

// The main scene's menu bar: the currencies at the top left, the menu button at the top
// right, six tabs at the bottom that slide in and out, and a panel of large buttons for the
// chosen tab. It takes touches before the pages and swallows what it takes.
class MainMenu : public engine::Node, public engine::TargetedTouchDelegate {
public:
    enum State { kOpen = 1, kClosed = 2 };
    static constexpr int kTouchPriority = -10000;
    static constexpr int kMenuButtonTag = 100;
    static constexpr int kPresentBadgeTag = 100;
    static constexpr int kFriendBadgeTag = 101;
    // Tabs, by tag.
    static constexpr int kTabHome = 1000;
    static constexpr int kTabParty = 1001;
    static constexpr int kTabBattle = 1002;
    static constexpr int kTabShop = 1003;
    static constexpr int kTabGacha = 1004;
    static constexpr int kTabOther = 1005;
    // Panel buttons, by tag.
    static constexpr int kButtonInfo = 10000;
    static constexpr int kButtonPresent = 10001;
    static constexpr int kButtonFriend = 10002;
    static constexpr int kButtonQuest = 10003;
    static constexpr int kButtonTraining = 10100;
    static constexpr int kButtonWeapon = 10101;
    static constexpr int kButtonFormation = 10102;
    static constexpr int kButtonItem = 10103;
    static constexpr int kButtonBackground = 10104;
    static constexpr int kButtonAlbum = 10105;
    static constexpr int kButtonStory = 10200;
    static constexpr int kButtonEvent = 10201;
    // Seconds the currency count-up takes.
    static constexpr float kCountUpTime = 1.5f;
    static constexpr float kSlideTime = 0.3f;
    static constexpr uint8_t kDimOpacity = 128;

    static MainMenu* create();
    MainMenu() = default;

    // The owner, which runs the page switches; not retained (the owner holds the bar).
    void setMainLayer(MainLayer* layer) { mainLayer_ = layer; }
    MainLayer* mainLayer() const { return mainLayer_; }

    // Selects a tab and rebuilds the panel; the tab already selected changes nothing.
    void selectedMenu(int tab);
    void menuShow();
    void menuClosed();
    void menuToggle();
    // Redraws the currencies, counting up from the values before the last refresh.
    void updateStatus();
    // Redraws the present and friend-request badges of the home panel.
    void updatePresentCount();
    void toGachaPage();
    void toFormationPage();

    // On every page but home the rest of the screen darkens while the menu is open, and a
    // touch outside the menu closes it.
    void setDimming(bool on);
    bool isDimming() const { return dimming_; }

    int state() const { return state_; }
    int selectedTab() const { return selectedTab_; }
    bool isCountingUp() const;
    engine::MenuItemToggle* menuButton() const { return menuButton_; }
    engine::Node* tabBar() const { return tabBar_; }
    engine::Node* panel() const { return panel_; }
    engine::Node* statusNode() const { return status_; }
    engine::LayerColor* dimLayer() const { return dim_; }
    const std::vector<engine::Node*>& panelButtons() const { return panelButtons_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "MainMenu"; }

private:
    void build();
    void addPanelButtons(int tab);
    void runTab(int tab);
    void runPanelButton(int tag);
    void changePage(int number);
    void openNews();
    void countUp(float dt);
    void drawStatus(float progress);

    static constexpr int kSlideActionTag = 1;

    MainLayer* mainLayer_ = nullptr;
    int state_ = kClosed;
    int selectedTab_ = 0;
    engine::MenuItemToggle* menuButton_ = nullptr;
    engine::Node* tabBar_ = nullptr;
    engine::Node* panel_ = nullptr;
    engine::Node* status_ = nullptr;
    engine::LayerColor* dim_ = nullptr;
    std::vector<engine::Node*> panelButtons_;
    bool dimming_ = false;
    float countUpTime_ = 0;
    bool registered_ = false;
};

/*
 * Builds the menu bar's nodes, routes the taps on them and animates the sliding, the shade and the
 * currency count-up. Building selects the home tab and opens the bar; after that selectedMenu
 * swaps the panel, while menuShow and menuClosed slide the bar. A tap goes from touchBegan to
 * runTab or runPanelButton, and a page number goes on to the main layer through changePage. The
 * open state and the menu button's selected index are set together, and the dimming flag decides
 * whether the shade follows the slide. The currency display is separate: updateStatus redraws it
 * from GlobalConfig, over several frames when a value changed.
 */
#include "main/MainMenu.h"

#include "sound/SoundManager.h"
#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/MenuItem.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Eases.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/MoveActions.h"
#include "main/MainLayer.h"
#include "main/PageWebView.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Routes.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr const char* kDigits = "point_%c.png";
// Schedule, unschedule and isCountingUp must all use this one key; it is the sole record that a
// count-up runs.
constexpr const char* kCountUpKey = "countUp";

// The image is a base name: build appends ".png" for the normal picture and "_selected.png" for
// the selected one.
struct TabInfo {
    int tag;
    const char* image;
};
// Listed from left to right. The loop in build has a fixed bound of six and its own spacing, so a
// change in the number of tabs has to be made there too.
constexpr TabInfo kTabs[] = {
    {MainMenu::kTabHome, "GDT_menu_home"},   {MainMenu::kTabParty, "GDT_menu_party"},
    {MainMenu::kTabBattle, "GDT_menu_battle"}, {MainMenu::kTabShop, "GDT_menu_shop"},
    {MainMenu::kTabGacha, "GDT_menu_gacha"}, {MainMenu::kTabOther, "GDT_menu_other"},
};

struct PanelButton {
    int tab;
    const char* image;
    float fromRight;  // x = window width − this
    float y;
    int tag;
};
// A tab without rows here, such as the shop, gets an empty panel. Each tag is what touchBegan
// hands to runPanelButton, so a new button also needs a case there.
constexpr PanelButton kPanelButtons[] = {
    {MainMenu::kTabHome, "GDT_menu_info.png", 57, 390, MainMenu::kButtonInfo},
    {MainMenu::kTabHome, "GDT_menu_friend.png", 60, 282, MainMenu::kButtonFriend},
    {MainMenu::kTabHome, "GDT_menu_present.png", 94, 153, MainMenu::kButtonPresent},
    {MainMenu::kTabHome, "GDT_menu_quest.png", 230, 153, MainMenu::kButtonQuest},
    {MainMenu::kTabParty, "GDT_menu_training.png", 563, 433, MainMenu::kButtonTraining},
    {MainMenu::kTabParty, "GDT_menu_weapon.png", 342, 433, MainMenu::kButtonWeapon},
    {MainMenu::kTabParty, "GDT_menu_formation.png", 121, 433, MainMenu::kButtonFormation},
    {MainMenu::kTabParty, "GDT_menu_item.png", 342, 276, MainMenu::kButtonItem},
    {MainMenu::kTabParty, "GDT_menu_background.png", 121, 281, MainMenu::kButtonBackground},
    {MainMenu::kTabParty, "GDT_menu_album.png", 563, 276, MainMenu::kButtonAlbum},
    {MainMenu::kTabBattle, "GDT_menu_story.png", 121, 433, MainMenu::kButtonStory},
    {MainMenu::kTabBattle, "GDT_menu_event.png", 121, 281, MainMenu::kButtonEvent},
};

// A missing picture leaves an empty sprite in its place, so the bar's layout and tags hold.
Sprite* frameSprite(const std::string& name)
{
    if (Sprite* sprite = Sprite::createWithSpriteFrameName(name)) return sprite;
    return Sprite::create();
}

// The order of the two items is a rule for the callers: index 0 is the normal picture and index 1
// the selected one.
MenuItemToggle* toggleItem(const std::string& normal, const std::string& selected)
{
    auto* off = MenuItemSprite::create(frameSprite(normal));
    auto* on = MenuItemSprite::create(frameSprite(selected));
    return MenuItemToggle::createWithItems({off, on});
}

Size winSize()
{
    return Director::shared().winSize();
}

} // namespace

// The bar comes back without an owner; until setMainLayer is called, taps that need the main layer
// have no effect.
MainMenu* MainMenu::create()
{
    auto* menu = makeAutoreleased<MainMenu>();
    menu->build();
    return menu;
}

void MainMenu::build()
{
    setCascadeOpacityEnabled(true);
    const Size size = winSize();

    Sprite* top = frameSprite("GDT_top_base.png");
    top->setPosition({205, size.height - 22});
    addChild(top);

    // The shade starts invisible and is faded up by menuShow only while dimming is on. It is added
    // before the panel and the tabs, so that these are drawn over it.
    dim_ = LayerColor::create({0, 0, 0, kDimOpacity});
    dim_->setOpacity(0);
    addChild(dim_);

    panel_ = Node::create();
    // selectedMenu fades the panel node alone; cascading carries that opacity to the buttons,
    // which are its children.
    panel_->setCascadeOpacityEnabled(true);
    addChild(panel_);

    // Both states use the same picture, so the index changes nothing on screen and only records
    // whether the bar is open.
    menuButton_ = toggleItem("GDT_menu.png", "GDT_menu.png");
    menuButton_->setPosition({size.width - 63, size.height - 33});
    addChild(menuButton_, 0, kMenuButtonTag);

    tabBar_ = Node::create();
    tabBar_->setPosition({size.width / 2, 0});
    for (int i = 0; i < 6; ++i) {
        const std::string image = kTabs[i].image;
        MenuItemToggle* tab = toggleItem(image + ".png", image + "_selected.png");
        // Relative to the middle of the window: the first tab sits at 0 * 150 - 370 = -370 and the
        // last at 5 * 150 - 370 = 380.
        tab->setPosition({static_cast<float>(i * 150 - 370), 38});
        tabBar_->addChild(tab, 0, kTabs[i].tag);
    }
    addChild(tabBar_);

    status_ = Node::create();
    status_->setCascadeOpacityEnabled(true);
    addChild(status_);

    dimming_ = false;
    // selectedTab_ starts at 0, which is no tab's tag, so this first call does not return early.
    // It needs the shade, the panel and the tab bar to exist already.
    selectedMenu(kTabHome);
    menuShow();
}

void MainMenu::onEnter()
{
    Node::onEnter();
    // The flag keeps adding and removing the delegate paired, so the bar is not registered twice.
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, kTouchPriority, true);
        registered_ = true;
    }
    // Back from a scene pushed over the main scene the bar is still drawn as it was left; an
    // "open" state under a closed bar would swallow the next tap on the page to close it.
    state_ = menuButton_->selectedIndex() == 1 ? kOpen : kClosed;
}

void MainMenu::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    // The scheduled callback holds a plain pointer to the bar, so it is dropped when the bar
    // leaves the scene.
    unschedule(kCountUpKey);
    Node::onExit();
}

// Empties the panel, marks the tab as selected, fills the panel from kPanelButtons and fades it
// in. The page does not change here; callers that want that call changePage themselves.
void MainMenu::selectedMenu(int tab)
{
    if (tab == selectedTab_) return;
    selectedTab_ = tab;
    panel_->stopAllActions();
    panel_->setOpacity(0);
    panel_->removeAllChildren();
    // The vector holds plain pointers to the children just removed, so it has to be emptied along
    // with them.
    panelButtons_.clear();
    // While dimming is on the bar may be open over a shaded page, and changing tabs must not lift
    // that shade.
    if (!dimming_) {
        dim_->stopAllActions();
        dim_->setOpacity(0);
    }
    for (const TabInfo& info : kTabs)
        if (auto* item = dynamic_cast<MenuItemToggle*>(tabBar_->childByTag(info.tag)))
            item->setSelectedIndex(info.tag == tab ? 1 : 0);
    addPanelButtons(tab);
    // This has to follow addPanelButtons, because the badges are placed only when their buttons
    // are found in the panel.
    if (tab == kTabHome) updatePresentCount();
    panel_->runAction(FadeIn::create(0.2f));
}

void MainMenu::addPanelButtons(int tab)
{
    const float w = winSize().width;
    for (const PanelButton& button : kPanelButtons) {
        if (button.tab != tab) continue;
        Sprite* sprite = frameSprite(button.image);
        // Measured from the right edge, so the buttons keep their distance to it at any window
        // width: with a width of 1000 the info button lands at x = 1000 - 57 = 943.
        sprite->setPosition({w - button.fromRight, button.y});
        panel_->addChild(sprite, 0, button.tag);
        panelButtons_.push_back(sprite);
    }
}

// The state turns to open at once, not at the end of the slide, so the tabs and buttons take
// touches while they are still moving.
void MainMenu::menuShow()
{
    const Size size = winSize();
    state_ = kOpen;
    menuButton_->setSelectedIndex(1);
    tabBar_->stopAllActions();
    tabBar_->runAction(EaseOut::create(MoveTo::create(kSlideTime, {size.width / 2, 0}), 2));
    // Only the slide is stopped, by its tag: the panel may also be running the fade from
    // selectedMenu, and stopping that would leave it partly transparent.
    panel_->stopActionByTag(kSlideActionTag);
    Action* slide = panel_->runAction(EaseOut::create(MoveTo::create(kSlideTime, {0, 0}), 2));
    if (slide) slide->setTag(kSlideActionTag);
    if (dimming_) {
        dim_->stopAllActions();
        dim_->runAction(FadeTo::create(kSlideTime, kDimOpacity));
    }
}

// The reverse of menuShow. The tab bar drops to y = -75, which puts the tab centres at 38 - 75 =
// -37, and the panel moves one window width to the right.
void MainMenu::menuClosed()
{
    const Size size = winSize();
    state_ = kClosed;
    menuButton_->setSelectedIndex(0);
    tabBar_->stopAllActions();
    tabBar_->runAction(EaseIn::create(MoveTo::create(kSlideTime, {size.width / 2, -75}), 2));
    panel_->stopActionByTag(kSlideActionTag);
    Action* slide = panel_->runAction(EaseIn::create(MoveTo::create(kSlideTime, {size.width, 0}), 2));
    if (slide) slide->setTag(kSlideActionTag);
    if (dimming_) {
        dim_->stopAllActions();
        dim_->runAction(FadeTo::create(kSlideTime, 0));
    }
}

void MainMenu::menuToggle()
{
    if (menuButton_->selectedIndex() == 1)
        menuClosed();
    else
        menuShow();
}

// Turning dimming on does not darken anything by itself; the shade appears with the next menuShow.
void MainMenu::setDimming(bool on)
{
    dimming_ = on;
    // The home page never darkens; a shade left from the page before would stay over it.
    if (!on) {
        dim_->stopAllActions();
        dim_->setOpacity(0);
    }
}

// The order decides who gets the touch: the menu button in either state, then tabs and panel
// buttons while the bar is open, then the shade, which closes the bar. False lets the touch go on
// to the page, as with a closed bar or a tap beside the buttons on the home page.
bool MainMenu::touchBegan(Touch* touch)
{
    if (nodeContainsTouch(*menuButton_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        menuToggle();
        return true;
    }
    if (state_ == kOpen) {
        for (const TabInfo& info : kTabs) {
            Node* tab = tabBar_->childByTag(info.tag);
            if (tab && nodeContainsTouch(*tab, *touch)) {
                SoundManager::sharedObject()->playSE(SoundManager::kSelect);
                runTab(info.tag);
                return true;
            }
        }
        // A copy: a button's action may rebuild the panel.
        const std::vector<Node*> buttons = panelButtons_;
        for (Node* button : buttons) {
            if (nodeContainsTouch(*button, *touch)) {
                SoundManager::sharedObject()->playSE(SoundManager::kSelect);
                // The tag is read before the action runs and the loop ends right after it, because
                // the copied pointers do not keep the buttons alive if the panel is rebuilt.
                runPanelButton(button->tag());
                return true;
            }
        }
    }
    if (dimming_ && state_ == kOpen) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        menuClosed();
        return true;
    }
    return false;
}

// A request, not a guarantee: the main layer may ignore it, for instance while another switch is
// running.
void MainMenu::changePage(int number)
{
    if (mainLayer_) mainLayer_->menuChange(number);
}

// Home and other change the page and the panel, party and battle only the panel, whose buttons
// then lead to the pages. Shop and gacha leave the tab selection as it is here.
void MainMenu::runTab(int tab)
{
    switch (tab) {
    case kTabHome:
        changePage(MainLayer::kPageHome);
        selectedMenu(kTabHome);
        break;
    case kTabParty:
    case kTabBattle:
        selectedMenu(tab);
        break;
    case kTabShop:
        // Over everything, the menu bar included.
        if (mainLayer_) Routes::openOverlay(Routes::kShop, mainLayer_, MainLayer::kMenuZOrder + 1);
        break;
    case kTabGacha:
        changePage(MainLayer::kPageGacha);
        break;
    case kTabOther:
        changePage(MainLayer::kPageOption);
        selectedMenu(kTabOther);
        break;
    default:
        break;
    }
}

void MainMenu::runPanelButton(int tag)
{
    switch (tag) {
    case kButtonInfo:
        openNews();
        return;
    case kButtonFriend:
    case kButtonPresent:
    case kButtonQuest:
        changePage(tag == kButtonFriend ? MainLayer::kPageFriend
                   : tag == kButtonPresent ? MainLayer::kPagePresent
                                           : MainLayer::kPageQuest);
        // Selecting the home tab again then rebuilds its panel (and its badges).
        selectedTab_ = 0;
        return;
    case kButtonTraining: changePage(MainLayer::kPageTraining); return;
    case kButtonWeapon: changePage(MainLayer::kPageWeapon); return;
    case kButtonFormation: changePage(MainLayer::kPageFormation); return;
    case kButtonItem: changePage(MainLayer::kPageItem); return;
    case kButtonBackground: changePage(MainLayer::kPageBackground); return;
    case kButtonAlbum: changePage(MainLayer::kPageAlbum); return;
    case kButtonStory:
    case kButtonEvent: {
        GlobalConfig* config = GlobalConfig::sharedObject();
        // Both pages need at least one character. With a null or empty list a dialog appears
        // instead, and answering it leads to the gacha page.
        if (!config->avators || config->avators->count() == 0) {
            // The counted reference in the callback keeps the bar alive until the dialog is
            // answered.
            RefPtr<MainMenu> self(this);
            GDTAlert::show("確認", "先にガチャでキャラクターを入手してね！", "", "OK", this,
                           [self](Ref*) { self->toGachaPage(); });
            return;
        }
        changePage(tag == kButtonStory ? MainLayer::kPageStory : MainLayer::kPageEvent);
        return;
    }
    default:
        return;
    }
}

void MainMenu::openNews()
{
    // The main scene stays beneath the pushed one, so on return the bar goes through onEnter
    // again, which sets its state anew.
    Director::shared().pushScene(PageWebView::sceneWithHTML(Settings::shared().contentUrl + "GDTNews/index.html", true));
}

void MainMenu::toGachaPage()
{
    changePage(MainLayer::kPageGacha);
}

void MainMenu::toFormationPage()
{
    changePage(MainLayer::kPageFormation);
}

void MainMenu::updatePresentCount()
{
    const float w = winSize().width;
    GlobalConfig* config = GlobalConfig::sharedObject();
    auto badge = [&](int tag, Vec2 at, int count, Vec2 digitsAt) {
        // Removing first lets this run repeatedly without stacking badges, and a count of zero
        // leaves none. The present badge shares the value 100 with the menu button's tag, but one
        // is looked up in the panel and the other belongs to the bar.
        panel_->removeChildByTag(tag);
        if (count <= 0) return;
        Sprite* sprite = frameSprite("GDT_menu_badge.png");
        sprite->setPosition(at);
        // The number is capped, so 120 presents show as 99.
        TKSutil::addNumStr(sprite, std::min(count, 99), kDigits, digitsAt, 13, 1, 0, TKSutil::kAlignRight);
        panel_->addChild(sprite, 0, tag);
    };
    if (panel_->childByTag(kButtonPresent)) {
        const int n = config->presents ? static_cast<int>(config->presents->count()) : 0;
        // The digits start further right for two figures: 12 presents use x = 24, 7 presents use x
        // = 18.
        badge(kPresentBadgeTag, {w - 150, 195}, n, n > 9 ? Vec2{24, 29} : Vec2{18, 29});
    }
    // Entry 2 of the friends list holds the requests, so the list needs at least three entries
    // before it is read.
    if (panel_->childByTag(kButtonFriend) && config->friends && config->friends->count() > 2) {
        auto* requests = config->friends->at<Array>(2);
        const int m = requests ? static_cast<int>(requests->count()) : 0;
        badge(kFriendBadgeTag, {w - 105, 320}, m, {24, 29});
    }
}

bool MainMenu::isCountingUp() const
{
    return isScheduled(kCountUpKey);
}

// Any running count-up is dropped first, so two never draw over each other. Unchanged values are
// drawn once in their final form; otherwise the old values appear at once and countUp takes over.
void MainMenu::updateStatus()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    unschedule(kCountUpKey);
    if (config->prevKey == config->key && config->prevRing == config->ring &&
        config->prevRingRainbow == config->ringRainbow) {
        drawStatus(1);
        return;
    }
    drawStatus(0);
    countUpTime_ = 0;
    schedule(kCountUpKey, [this](float dt) { countUp(dt); });
}

void MainMenu::countUp(float dt)
{
    countUpTime_ += dt;
    float progress = countUpTime_ / kCountUpTime;
    // A late frame can overshoot: 1.6 seconds of 1.5 gives about 1.07, which is cut to 1 so the
    // last drawing shows the exact values.
    if (progress >= 1) {
        progress = 1;
        unschedule(kCountUpKey);
    }
    drawStatus(progress);
}

// Redraws all three currencies for a progress from 0 to 1. Going from 100 to 200, a progress of
// 0.5 shows 150, larger and in light green until the target is reached.
void MainMenu::drawStatus(float progress)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    const float y = winSize().height - 22;
    struct Currency {
        int prev;
        int cur;
        float x;
    };
    const Currency currencies[] = {
        {config->prevKey, config->key, 120},
        {config->prevRing, config->ring, 260},
        {config->prevRingRainbow, config->ringRainbow, 400},
    };
    status_->removeAllChildren();
    for (const Currency& c : currencies) {
        // 64-bit so a change across the whole int range cannot overflow.
        const double span = static_cast<double>(c.cur) - static_cast<double>(c.prev);
        const double shown = std::round(static_cast<double>(c.prev) + span * progress);
        // Rounding can reach the target early: from 10 to 11, a progress of 0.5 gives 10.5, which
        // rounds to 11 and counts as arrived. The comparison turns round for a falling value, and
        // an unchanged currency has arrived from the start.
        const bool arrived = progress >= 1 || (span >= 0 ? shown >= c.cur : shown <= c.cur);
        if (arrived) {
            TKSutil::addNumStr(status_, c.cur, kDigits, {c.x, y}, 12, 1, 0, TKSutil::kAlignRight);
        } else {
            TKSutil::addNumStrWithColor(status_, static_cast<int>(shown), kDigits, {c.x, y}, 12 * 1.4f, 1.4f,
                                        Color3B{128, 255, 128});
        }
    }
}

#pragma once

#include "engine/Ref.h"
#include "engine/Touch.h"
#include "main/GDTPageBase.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class ClippingNode;
class Sprite;
}
class Accessory;
class Avator;
class AvatorSkin;
class ScrollNode;

// The weapon page: dresses one owned character at a time. The character attacks with its
// weapon on the left; the owned weapons on the right show what each would gain or lose against
// the carried one. A tap equips on the screen at once; the server hears of it in one request
// when the player turns to another character or leaves the page.
class PageWeapon : public GDTPageBase, public engine::StandardTouchDelegate {
public:
    static constexpr int kReady = 11;
    static constexpr int kPickerOpen = 12;
    static constexpr int kMedalTag = 100;
    static constexpr int kLockedRow = -1;
    static constexpr float kLongPress = 0.5f;
    static constexpr float kAttackPause = 1.5f;
    static constexpr float kDragDistance = 5;

    static PageWeapon* create();

    // The picker's answer, the arrows and every save select here; id < 1 means the picker closed.
    void selectAvator(int id);
    void loadWeapons();
    void reloadAvator();
    void sortClosed(int attributeMask, int sortType, int order);
    bool beforeExit(int nextPage) override;
    void saveWeapon();
    void equipResult(engine::Ref* reply);
    void saveComplete(engine::Ref* reply);
    void openDetail();
    void attackMotion();
    void errorRestart();

    Avator* character() const { return character_.get(); }
    int characterId() const { return characterId_; }
    bool changed() const { return changed_; }
    int pageState() const { return pageState_; }
    int skinCount() const { return static_cast<int>(skins_.size()); }
    int accessoryCount() const { return static_cast<int>(accessories_.size()); }
    int attacksStarted() const { return attacks_; }
    ScrollNode* weaponList() const { return list_; }
    // The row of the weapon with that id; none when it is not listed.
    engine::Node* row(int weaponId) const;
    engine::Node* button(const std::string& name) const;

    void onEnter() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    std::string kindName() const override { return "PageWeapon"; }

    ~PageWeapon() override;

private:
    PageWeapon() = default;
    void build();
    void openPicker();
    void neighbour(int step);
    void tapRow(const engine::Touch& touch);
    void post(engine::Node* owner, void (PageWeapon::*answer)(engine::Ref*));
    void showCount(engine::Sprite* button, int count);
    void showError(const std::string& message, const char* caption);

    engine::RefPtr<Avator> character_;
    int characterId_ = 0;
    int weaponAtSelection_ = -1;
    bool changed_ = false;
    int pageState_ = kReady;
    int touchState_ = 2;
    engine::Vec2 touchStart_;
    int detailId_ = -1;
    engine::Vec2 savedPosition_{-1, 0};
    bool firstSelection_ = true;
    int nextPage_ = 0;
    bool saving_ = false;
    bool registered_ = false;
    int attacks_ = 0;
    // Cleared when the page goes: a skeleton that outlives it (held by a window) then stays quiet.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<engine::RefPtr<AvatorSkin>> skins_;
    std::vector<engine::RefPtr<Accessory>> accessories_;

    engine::ClippingNode* area_ = nullptr;
    engine::Sprite* frame_ = nullptr;
    ScrollNode* list_ = nullptr;
    engine::Sprite* characterButton_ = nullptr;
    engine::Sprite* sort_ = nullptr;
    engine::Sprite* skin_ = nullptr;
    engine::Sprite* accessory_ = nullptr;
    engine::Sprite* previous_ = nullptr;
    engine::Sprite* next_ = nullptr;
};

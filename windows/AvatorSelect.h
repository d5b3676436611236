#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;
class TwoStateButton;

// The picker of one owned character (mode 1) or weapon (mode 2): a scrolling grid of medals in
// the player's saved order, with a switchable number plate under each medal. A tap answers the
// chosen id, the back button −1; a long press opens the detail window and selects nothing.
class AvatorSelect : public engine::Node, public engine::TargetedTouchDelegate {
public:
    // (mode, id of the tapped medal) or (mode, −1) when the list was closed. The picker removes
    // itself right after answering.
    using Action = std::function<void(int mode, int id)>;

    static constexpr int kPriority = -1000;
    static constexpr int kTitleTag = 100;
    static constexpr int kHintTag = 110;
    static constexpr int kLevelPlate = 11;
    static constexpr int kHpPlate = 12;
    static constexpr int kAttackPlate = 13;
    static constexpr float kLongPress = 0.5f;
    static constexpr float kDragDistance = 5;

    static AvatorSelect* create(Action action);

    // Appends the ids to the marked party members; switches the mode when it differs and no
    // mode title is still moving.
    void setMode(int mode, bool showTabs, const std::vector<int>& markedIds);
    void loadList();
    void updateStatus();
    void openDetail();

    int mode() const { return mode_; }
    int shownPlate() const { return shownPlate_; }
    int touchState() const { return touchState_; }
    ScrollNode* list() const { return list_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "AvatorSelect"; }

    // The answer of the sort dialog.
    void sortClosed(int attributeMask, int sortType, int order);

private:
    AvatorSelect() = default;
    void build();
    void answer(int id, const char* sound);
    bool isMarked(int id) const;
    engine::Node* medalAt(const engine::Touch& touch) const;
    void addPlates(engine::Node* medal, int level, int maxLevel, int hp, int attack, bool tinted, bool marked);

    Action action_;
    std::vector<int> marked_;
    int mode_ = 0;
    int touchState_ = 2;
    int shownPlate_ = kLevelPlate;
    engine::Vec2 touchStart_;
    engine::RefPtr<engine::Node> pendingMedal_;
    ScrollNode* list_ = nullptr;
    TwoStateButton* avatorTab_ = nullptr;
    TwoStateButton* weaponTab_ = nullptr;
    engine::Sprite* back_ = nullptr;
    engine::Sprite* sort_ = nullptr;
    engine::Sprite* status_ = nullptr;
    bool registered_ = false;
    bool answered_ = false;
};

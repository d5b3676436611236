#pragma once

#include "engine/Dictionary.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <array>
#include <functional>
#include <vector>

namespace engine {
class Sprite;
}
class Avator;
class Medal;
class Member;
class ScrollNode;
class TwoStateButton;

// The step before a battle: the player picks one of his three parties, then one support
// character from the players the server offers. It answers once, with whether the player
// cancelled; before an answer of false it has set GlobalConfig partyIdx and extraMember.
class MemberSelect : public engine::Node, public engine::TargetedTouchDelegate {
public:
    struct Handlers {
        // true = cancelled. The view removes itself right after.
        std::function<void(bool cancelled)> answer;
        // The formation button: the opener switches to the formation page, which takes this
        // view away with the page it sits on; no answer follows.
        std::function<void()> openFormation;
    };

    static constexpr int kPriority = -1;
    static constexpr float kLongPress = 0.5f;
    static constexpr float kDragDistance = 5;
    static constexpr float kSlide = 0.3f;
    static constexpr int kRowHeight = 125;

    static MemberSelect* create(Handlers handlers);

    // Optional, before the view is shown: a JSON object with optional "avator" and "weapon"
    // objects from a baseId (as text) to a bonus. Text that is not such an object gives no bonus.
    void setupSpecialPoint(const std::string& json);
    // 1 + the character's bonus + its weapon's bonus, in single precision.
    float eventBonus(const Avator& avator) const;

    void end();
    void loadParty();
    void loadMembers();
    void friendListResult(engine::Ref* reply);
    void friendFadeOut();
    void openDetail();
    void errorRestart();

    int step() const { return step_; }
    int chosenParty() const { return chosenParty_; }
    engine::Node* slotFrame(int slot) const;
    engine::Node* memberRow(int index) const;
    size_t memberCount() const { return members_.size(); }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "MemberSelect"; }

private:
    MemberSelect() = default;
    void build();
    void partyTap(const engine::Touch& touch);
    void memberTap(const engine::Touch& touch);
    void slidePanels(bool in);
    void addBonusMark(engine::Node* medal, const Avator& avator, engine::Vec2 at, float scale);
    void requestMembers();
    void finish(bool cancelled);

    Handlers handlers_;
    engine::Node* partyPanel_ = nullptr;
    engine::Node* bottomPanel_ = nullptr;
    engine::Node* friendPanel_ = nullptr;
    std::array<TwoStateButton*, 3> tabs_{};
    std::array<engine::Sprite*, 4> frames_{};
    engine::Sprite* mainMarker_ = nullptr;
    engine::Sprite* partyBack_ = nullptr;
    engine::Sprite* friendBack_ = nullptr;
    engine::Sprite* formation_ = nullptr;
    engine::Sprite* ok_ = nullptr;
    ScrollNode* list_ = nullptr;
    int step_ = 0;
    int chosenParty_ = 0;
    bool cancelled_ = false;
    bool answered_ = false;
    bool registered_ = false;
    int dragState_ = 2;
    engine::Vec2 touchStart_;
    int detailKey_ = -1;
    std::vector<engine::RefPtr<Member>> members_;
    engine::RefPtr<engine::Dictionary> avatorBonus_;
    engine::RefPtr<engine::Dictionary> weaponBonus_;
};

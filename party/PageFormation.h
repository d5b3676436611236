#pragma once

#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "main/GDTPageBase.h"
#include "windows/PartySlots.h"

#include <array>

class TwoStateButton;

// The formation page: fills and clears the four slots of each of the three parties, proposes
// an automatic party, marks the main party, and saves all three in one request when the
// player leaves the page.
class PageFormation : public GDTPageBase, public engine::StandardTouchDelegate {
public:
    static constexpr float kLongPress = 0.5f;
    static constexpr float kDragDistance = 5;

    static PageFormation* create();

    bool beforeExit(int nextPage) override;
    // The picker's answer (mode, id); id −1 when it was closed.
    void selectAvator(int mode, int id);
    void loadMember();
    void partySelectComplete();
    void saveComplete(engine::Ref* reply);
    void openDetail();
    void errorRestart();

    int currentParty() const { return currentParty_; }
    int mainParty() const { return mainParty_; }
    bool changed() const { return changed_; }
    const partyslots::Parties& parties() const { return parties_; }
    engine::Node* slotFrame(int slot) const { return frames_[static_cast<size_t>(slot)]; }
    engine::Node* clearButton(int slot) const { return clears_[static_cast<size_t>(slot)]; }
    engine::Node* mainMarker() const { return mainMarker_; }

    void onEnter() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    std::string kindName() const override { return "PageFormation"; }

private:
    PageFormation() = default;
    void build();
    void tap(const engine::Touch& touch);
    void automatic();
    void showError(const std::string& message);

    int nextPage_ = 0;
    int selectedSlot_ = 0;
    int currentParty_ = 0;
    int detailId_ = -1;
    int dragState_ = 2;
    engine::Vec2 touchStart_;
    int mainParty_ = 0;
    partyslots::Parties parties_{};
    bool changed_ = false;
    bool saving_ = false;
    bool registered_ = false;
    std::array<TwoStateButton*, 3> tabs_{};
    std::array<engine::Sprite*, 4> frames_{};
    std::array<engine::Sprite*, 4> clears_{};
    engine::Sprite* mainMarker_ = nullptr;
    engine::Sprite* automatic_ = nullptr;
    engine::Sprite* favourite_ = nullptr;
    engine::Sprite* home_ = nullptr;
};

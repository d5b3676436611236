#pragma once

#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

class Avator;
class Weapon;

// Everything about one owned character or weapon, read-only. The medal of the carried weapon
// (or of the weapon's carrier) switches the window to that record. Callers add it at z-order
// kZOrder and forget it: it removes itself when closed.
class DetailWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kZOrder = 1000;
    static constexpr int kMedalTag = 100;
    static constexpr int kPriority = -9000;
    static constexpr int kRaisedPriority = -13000;
    static constexpr float kFadeTime = 0.5f;

    // Character view with the character's carried weapon; none without a character.
    static DetailWindow* create(Avator* avator);
    // Weapon view; none without a weapon.
    static DetailWindow* create(Weapon* weapon);

    Avator* getAvator() const { return avator_.get(); }
    Weapon* getWeapon() const { return weapon_.get(); }
    void setAvator(Avator* avator) { avator_.reset(avator); }
    void setWeapon(Weapon* weapon) { weapon_.reset(weapon); }
    void start() { ready_ = true; }
    void end() { removeFromParent(true); }
    // Rebuilds the content and fades it in; touches wait for the fade.
    void loadStatus();

    // Set before the window is shown: it then sits above overlays that take touches at −12000.
    bool raised = false;

    int view() const { return view_; }
    bool isReady() const { return ready_; }
    engine::Node* base() const { return base_; }
    engine::Node* closeButton() const { return close_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "DetailWindow"; }

private:
    DetailWindow() = default;
    void init(int view);
    void buildWeaponView(float width);
    void buildAvatorView(float width, float height);
    void addCommonStatus(int attribute, const std::string& name, int rarity, int level, int hp, int attack);
    void addMarks(int overLimit, int awakeCount, int awakeMarks);

    engine::RefPtr<Avator> avator_;
    engine::RefPtr<Weapon> weapon_;
    engine::Node* base_ = nullptr;
    engine::Node* close_ = nullptr;
    bool ready_ = false;
    bool registered_ = false;
    int view_ = 0;
};

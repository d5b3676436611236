#pragma once

#include "engine/Ref.h"
#include "engine/Touch.h"
#include "main/GDTPageBase.h"

#include <string>

namespace engine {
class ClippingNode;
class Sprite;
}
class Avator;
class TwoStateButton;
class Weapon;

// The training page: grows one owned character or weapon with rings (one experience point
// each) or keys (ten points each) up to a chosen level, or awakens it with rainbow rings. The
// page shows the costs and the status values they buy; the server does the growth.
class PageTraining : public GDTPageBase, public engine::StandardTouchDelegate {
public:
    static constexpr int kResultRingTag = 10000;
    static constexpr int kResultTag = 10001;
    static constexpr float kLongPress = 0.5f;
    static constexpr int kStars = 10;

    static PageTraining* create();

    // (mode, id): the picker's answer, the arrows, the tabs and every training reply select here.
    void selectAvator(int mode, int id);
    void updateNum();
    void updateOrganization();
    void ringTrainingAnswer(engine::Ref* answer);
    void keyTrainingAnswer(engine::Ref* answer);
    void awakeAnswer(engine::Ref* answer);
    void trainingResult(engine::Ref* reply);
    void openDetail();
    void createStar(engine::Node* previous);
    // One beat of the result ring: back to nothing, ready to grow again.
    void ringRepCall(engine::Node* ring);
    void resultEnd();
    void clearNode(engine::Node* node);
    void errorRestart();

    int mode() const { return mode_; }
    int selectedId() const { return selectedId_; }
    int ringCost() const { return ringCost_; }
    int keyCost() const { return keyCost_; }
    // −1 when no awakening is possible.
    int awakeCost() const { return awakeCost_; }
    int targetLevel() const { return targetLevel_; }
    int shownHp() const { return shownHp_; }
    int shownAttack() const { return shownAttack_; }
    int targetHp() const { return targetHp_; }
    int touchState() const { return touchState_; }
    engine::Node* numberPlace(const std::string& name) const;
    TwoStateButton* control(const std::string& name) const;

    void onEnter() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    std::string kindName() const override { return "PageTraining"; }

    ~PageTraining() override;

private:
    PageTraining() = default;
    void build();
    void openList(int mode);
    void addCaptions();
    void showNumber(engine::Node* place, int number);
    void neighbour(int step);
    void tap(engine::Touch& touch);
    void ask(const std::string& message, const std::string& yes, void (PageTraining::*answer)(engine::Ref*));
    void refuse(const std::string& message);
    void send(const char* mode, const char* payType, int amount);
    void drawIcons(engine::Node* row, int lit, int count, const char* onFrame, const char* offFrame, float step);
    bool hasSelection() const;

    engine::RefPtr<Avator> avator_;
    engine::RefPtr<Weapon> weapon_;
    int mode_ = 1;
    int selectedId_ = 0;
    int ringCost_ = 0;
    int keyCost_ = 0;
    int awakeCost_ = -1;
    int shownCap_ = 0;
    int shownLevel_ = 0;
    int shownHp_ = 0;
    int shownAttack_ = 0;
    int targetHp_ = 0;
    int targetLevel_ = 0;
    int touchState_ = 1;
    bool touchHeld_ = false;
    bool firstSelection_ = true;
    bool registered_ = false;

    engine::ClippingNode* display_ = nullptr;
    engine::Node* displayFrame_ = nullptr;
    engine::Node* controls_ = nullptr;
    engine::Node* organization_ = nullptr;
    engine::Node* home_ = nullptr;
    engine::Node* selectAvator_ = nullptr;
    engine::Node* selectWeapon_ = nullptr;
    engine::Node* previous_ = nullptr;
    engine::Node* next_ = nullptr;
    TwoStateButton* avatorTab_ = nullptr;
    TwoStateButton* weaponTab_ = nullptr;
    TwoStateButton* ring_ = nullptr;
    TwoStateButton* key_ = nullptr;
    TwoStateButton* awake_ = nullptr;
    TwoStateButton* plus_ = nullptr;
    TwoStateButton* minus_ = nullptr;
    engine::Node* capPlace_ = nullptr;
    engine::Node* levelPlace_ = nullptr;
    engine::Node* hpPlace_ = nullptr;
    engine::Node* attackPlace_ = nullptr;
    engine::Node* ringPlace_ = nullptr;
    engine::Node* keyPlace_ = nullptr;
    engine::Node* overLimitRow_ = nullptr;
    engine::Node* awakeRow_ = nullptr;
    engine::Node* targetPlaces_[3] = {nullptr, nullptr, nullptr};
};

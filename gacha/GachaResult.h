#pragma once

#include "engine/Array.h"
#include "engine/Node.h"
#include "engine/Touch.h"

#include <string>

namespace engine {
class ActionInterval;
class LayerColor;
class ParticleSystem;
class SkeletonNode;
class Sprite;
}
class PageGacha;

// The staged draw: locked "jail" stages the server chose (tap the lock, the doors shake and
// open, or stay shut), then each prize on its own with its stars, then a summary grid with
// "one more" and "end". It takes every touch while on screen and hides the menu bar.
class GachaResult : public engine::Node, public engine::TargetedTouchDelegate {
public:
    // 0 building; 1 a stage waits for its lock; 3 a stage opens; 2 single prizes; 4 summary; 5 closing.
    enum State { kBuilding = 0, kWaitLock = 1, kSinglePrizes = 2, kOpening = 3, kSummary = 4, kClosing = 5 };
    static constexpr int kTouchPriority = -12000;
    static constexpr int kPrizeSparkleTag = 1200;
    static constexpr int kLockSparkTag = 1300;

    // `quests` may be none. The page is not retained: the result is the page's child.
    static GachaResult* create(engine::Array* prizes, engine::Array* stages, PageGacha* page, engine::Array* quests,
                               const std::string& gachaMode);

    // A stage entry read with its defaults: door 1, lock 1, shut, no flags.
    struct Stage {
        int door = 1;
        int lock = 1;
        bool opened = false;
        int flags = 0;
    };
    static Stage stageAt(const engine::Array* stages, size_t index);
    // Rarity shown for a prize (stars and frame), clamped to 1..5.
    static int prizeRarity(const engine::Array* prize);

    void createJail();
    void nextJail();
    void jailOpened();
    void startAvatorGet();
    void nextAvatorGet();
    void allResultPage();
    void showTutorial();
    void toEquipment();
    void end(int answer);
    void seStart();
    void searchLightOff();
    void randomMove(engine::Node* node);
    void clearAfter(engine::Node* node);

    int state() const { return state_; }
    int index() const { return index_; }
    size_t stageCount() const { return stages_ ? stages_->count() : 0; }
    engine::Node* presentation() const { return presentation_; }
    engine::Node* summary() const { return summary_; }
    engine::Sprite* skipButton() const { return skip_; }
    engine::Sprite* lock() const { return lock_; }
    engine::Sprite* leftDoor() const { return leftDoor_; }
    engine::Sprite* endButton() const { return endButton_; }
    engine::Sprite* oneMoreButton() const { return oneMore_; }
    bool overLimitFlag() const { return overLimit_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    std::string kindName() const override { return "GachaResult"; }

private:
    GachaResult() = default;
    void build();
    void unlock();
    void summaryTouch(engine::Touch* touch);
    void openDetail(const std::string& kind, const engine::Array* record);
    void addCell(const engine::Array* prize, int n);
    void nextTutorial(int step);
    engine::Node* prizePicture(const engine::Array* prize, float& scale, int& stars);
    engine::ActionInterval* sweep(int light, float segment) const;

    engine::RefPtr<engine::Array> prizes_;
    engine::RefPtr<engine::Array> quests_;
    PageGacha* page_ = nullptr;
    engine::RefPtr<engine::Array> stages_;
    engine::Node* presentation_ = nullptr;
    engine::Node* stageLayer_ = nullptr;
    engine::Node* arrows_ = nullptr;
    engine::Sprite* arrowDown_ = nullptr;
    engine::Sprite* arrowUp_ = nullptr;
    engine::Sprite* push_ = nullptr;
    engine::Sprite* serif_ = nullptr;
    engine::Sprite* lights_[2] = {nullptr, nullptr};
    bool lightMarked_[2] = {false, false};
    engine::Node* summary_ = nullptr;
    engine::Sprite* skip_ = nullptr;
    engine::Sprite* leftDoor_ = nullptr;
    engine::Sprite* rightDoor_ = nullptr;
    engine::Sprite* lock_ = nullptr;
    engine::SkeletonNode* figure_ = nullptr;
    engine::ParticleSystem* lockSpark_ = nullptr;
    engine::ParticleSystem* prizeSparkle_ = nullptr;
    int index_ = 0;
    int state_ = kBuilding;
    unsigned doorSound_ = 0;
    bool overLimit_ = false;
    bool skin_ = false;
    bool accessory_ = false;
    engine::Sprite* endButton_ = nullptr;
    engine::Sprite* oneMore_ = nullptr;
    std::string gachaMode_;
    bool registered_ = false;
    bool shown_ = false;
};

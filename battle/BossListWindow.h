#pragma once

#include "battle/BossDat.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Dictionary;
class Sprite;
}
class ScrollNode;
struct ApiReply;

// What the raid list and the ranking list share: the window growing in, the list of boss
// plates with their gauges and count-downs, the stamina icons and timer, the taps (a living
// boss leads through the member selection into its battle), and closing.
class BossListWindow : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kPriority = 0;
    static constexpr int kTimerTag = 100;
    static constexpr float kDragDistance = 5;
    static constexpr int kStaminaIcons = 3;

    // Runs once when the window has closed, after it has left its parent.
    void setOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

    const std::vector<engine::RefPtr<BossDat>>& bosses() const { return bosses_; }
    bool ready() const { return ready_; }
    // The plate of boss `index`, none before the list came.
    engine::Node* plate(size_t index) const;
    engine::Sprite* cancelButton() const { return cancel_; }
    engine::Node* staminaTimer() const { return staminaTimer_; }
    int staminaShown() const { return staminaShown_; }

    // Closes like the cancel button.
    void end();
    // Once a second: count-downs and stamina.
    void timeUpdate();

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;

protected:
    BossListWindow() = default;
    // Window, title, clipping area and list, cancel button at `cancelX`, stamina area.
    void build(float cancelX);
    // The list request ("userId" is added); the reply's "boss" entries become the list.
    void requestList(engine::Dictionary* command);
    // Replaces the list and rebuilds every plate.
    void showBosses(const engine::Array* entries);
    void applyEvents(const ApiReply& reply);
    // Failure dialog of a list or result reply: "message", else "error", else the transfer's text.
    void showFailure(const ApiReply& reply);

    // Kind-specific parts.
    virtual int plateTag(size_t index) const = 0;
    virtual void decoratePlate(engine::Node* plate, const BossDat& boss) = 0;
    virtual bool fightable(const BossDat& boss) const = 0;
    virtual void collectResult(BossDat* boss) = 0;
    virtual std::string eventIdOf(const BossDat& boss) const = 0;
    virtual const char* noStaminaButton() const = 0;

    engine::Sprite* window_ = nullptr;
    ScrollNode* list_ = nullptr;
    bool ready_ = false;

private:
    void close();
    void plateTapped(size_t index);
    void askRecovery();
    void startBattle(BossDat* boss);
    void drawStaminaIcons();
    void drawTimer(engine::Node* node, int64_t seconds, const char* format, float right, float y, float narrow, float wide,
                   float scale);

    std::function<void()> onClose_;
    engine::Sprite* cancel_ = nullptr;
    engine::Node* staminaArea_ = nullptr;
    engine::Node* staminaTimer_ = nullptr;
    std::vector<engine::RefPtr<BossDat>> bosses_;
    std::vector<engine::Node*> plates_;
    engine::RefPtr<BossDat> chosen_;
    int staminaShown_ = -1;
    int64_t staminaSecondsShown_ = -1;
    engine::Vec2 touchStart_;
    bool dragged_ = false;
    bool registered_ = false;
    bool closing_ = false;
};

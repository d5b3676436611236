#pragma once

#include "battle/BossListWindow.h"

// The ranking bosses of one event. A boss that is over for the player collects its ranking
// (and the reward, once); closing that ranking closes the list.
class PageTogetherBoss : public BossListWindow {
public:
    static PageTogetherBoss* create(const std::string& eventId, std::function<void()> onClose = {});
    std::string kindName() const override { return "PageTogetherBoss"; }
    const std::string& eventId() const { return eventId_; }
    // The character picture of the event's story line; empty for none.
    static std::string characterPicture(const std::string& eventId);

protected:
    int plateTag(size_t index) const override { return 1000 + static_cast<int>(index); }
    void decoratePlate(engine::Node* plate, const BossDat& boss) override;
    bool fightable(const BossDat& boss) const override { return !boss.finished && !boss.isEnd(); }
    void collectResult(BossDat* boss) override;
    std::string eventIdOf(const BossDat&) const override { return eventId_; }
    const char* noStaminaButton() const override { return "ＯＫ"; }

private:
    PageTogetherBoss() = default;
    void onEnter() override;
    std::string eventId_;
    bool requested_ = false;
};

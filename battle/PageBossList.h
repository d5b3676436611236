#pragma once

#include "battle/BossListWindow.h"

// The raid bosses the player found or was asked to help with. A defeated boss collects its
// score (and the reward, once) and the list comes back from that reply.
class PageBossList : public BossListWindow {
public:
    static PageBossList* create(std::function<void()> onClose = {});
    std::string kindName() const override { return "PageBossList"; }

protected:
    int plateTag(size_t index) const override { return static_cast<int>(index); }
    void decoratePlate(engine::Node* plate, const BossDat& boss) override;
    bool fightable(const BossDat& boss) const override { return boss.bossHp > 0; }
    void collectResult(BossDat* boss) override;
    std::string eventIdOf(const BossDat& boss) const override { return boss.eventKey; }
    const char* noStaminaButton() const override { return "OK"; }

private:
    PageBossList() = default;
    void onEnter() override;
    bool requested_ = false;
};

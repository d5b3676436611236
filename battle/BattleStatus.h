#pragma once

#include "records/AvatorStatusPlate.h"

namespace engine {
class Node;
class ProgressTimer;
class Sprite;
}

// The plate over a fighter in battle: hit-point bar, skill bar with its glow when full, the
// attribute icon and, for a plain enemy, the turns until it strikes.
class BattleStatus : public AvatorStatusPlate {
public:
    // Bars move by at most this many percent per frame.
    static constexpr float kStep = 3;

    static BattleStatus* create(Avator* fighter);
    // Makes every fighter's setupStatus use these plates (mode 1 the boss plate).
    static void install();

    bool updateHp(float percent, bool atOnce) override;
    bool updateSkill(float percent, bool atOnce) override;
    void updateAt(int turns) override;
    void skillUpdate(bool full);
    void skillMaxEff(engine::Node* node);

    float hpPercent() const;
    float skillPercent() const;
    engine::Node* turnCounter() const { return turnNumber_; }
    bool glowing() const { return glowing_; }
    std::string kindName() const override { return "BattleStatus"; }

protected:
    void build(Avator* fighter, bool boss);
    engine::ProgressTimer* hp_ = nullptr;
    engine::ProgressTimer* skill_ = nullptr;
    engine::Sprite* glow_ = nullptr;
    engine::Node* turnNumber_ = nullptr;
    bool glowing_ = false;
};

// A boss's plate: five stacked bars of twenty percent each.
class BossStatus : public BattleStatus {
public:
    static BossStatus* create(Avator* fighter);
    bool updateHp(float percent, bool atOnce) override;
    bool updateSkill(float percent, bool atOnce) override { return true; }
    // Bar k's value for a hit-point percent.
    static float barValue(int k, float percent);
    float barPercent(int k) const;
    std::string kindName() const override { return "BossStatus"; }

private:
    engine::ProgressTimer* bars_[5] = {};
};

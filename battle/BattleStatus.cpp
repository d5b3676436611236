/*
 * Draws the plate beside a fighter: health and skill gauges with a glow for a full skill gauge, or
 * a five-layer health bar for a boss. Gauges move a limited step per update call, and the return
 * value tells the caller whether to keep calling. install registers the factory that picks between
 * the two plates.
 */
#include "battle/BattleStatus.h"

#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "records/Avator.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// With the midpoint at x 0 and change only along x, the bar grows from its left edge.
ProgressTimer* bar(const std::string& frame, Vec2 at, float percent)
{
    ProgressTimer* timer = ProgressTimer::create(records::frameSprite(frame));
    timer->setType(ProgressTimer::Type::Bar);
    timer->setMidpoint({0, 0.5f});
    timer->setBarChangeRate({1, 0});
    timer->setPercentage(percent);
    timer->setPosition(at);
    return timer;
}

// One step of at most `step` towards `target`.
float towards(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

} // namespace

void BattleStatus::install()
{
    AvatorStatusPlate::setMaker([](Avator* fighter, int mode) -> AvatorStatusPlate* {
        if (mode == 1) return BossStatus::create(fighter);
        return BattleStatus::create(fighter);
    });
}

BattleStatus* BattleStatus::create(Avator* fighter)
{
    auto* plate = makeAutoreleased<BattleStatus>();
    plate->build(fighter, false);
    return plate;
}

void BattleStatus::build(Avator* fighter, bool boss)
{
    setContentSize({120, 200});
    setCascadeOpacityEnabled(true);
    Sprite* base = records::frameSprite(boss ? "battle_status_boss.png" : "battle_status.png");
    base->setPosition({60, 10});
    addChild(base);
    // Only the low four attribute bits choose the icon, so 18 shows attribute_2.png.
    Sprite* icon = records::frameSprite("attribute_" + std::to_string(fighter->effectiveAttribute & 15) + ".png");
    icon->setPosition(boss ? Vec2{-73, 11} : Vec2{-6, 10});
    icon->setScale(boss ? 0.7f : 0.65f);
    addChild(icon, 20);
    // A boss plate stops here without the plain gauges or glow, which is why the methods below
    // test those pointers first.
    if (boss) return;
    hp_ = bar("battle_hp.png", {90, 15}, 100);
    addChild(hp_);
    skill_ = bar("battle_skill.png", {90, 0}, 0);
    addChild(skill_);
    glow_ = records::frameSprite("battle_skill_max.png");
    glow_->setPosition({90, 0});
    glow_->setVisible(false);
    glow_->setOpacity(0);
    addChild(glow_);
    if (fighter->side == Avator::kEnemySide && !fighter->scripted) {
        Sprite* at = records::frameSprite("battle_enemy_at.png");
        at->setPosition({105, 34});
        addChild(at);
    }
}

float BattleStatus::hpPercent() const
{
    return hp_ ? hp_->percentage() : 0;
}

float BattleStatus::skillPercent() const
{
    return skill_ ? skill_->percentage() : 0;
}

// True means the bar has settled. The stepping call that reaches the target still returns false;
// the next one finds them equal and returns true.
bool BattleStatus::updateHp(float percent, bool atOnce)
{
    if (!hp_) return true;
    if (atOnce) {
        hp_->setPercentage(percent);
        return true;
    }
    if (hp_->percentage() == percent) return true;
    hp_->setPercentage(towards(hp_->percentage(), percent, kStep));
    return false;
}

bool BattleStatus::updateSkill(float percent, bool atOnce)
{
    if (!skill_) return true;
    // Taken before the change so the glow reacts only to crossing 100: going from 99 to 100 starts
    // it, and staying at 100 does not restart it.
    const float before = skill_->percentage();
    if (atOnce) {
        skill_->setPercentage(percent);
    } else {
        if (before == percent) return true;
        skill_->setPercentage(towards(before, percent, kStep));
    }
    const float after = skill_->percentage();
    if (after >= 100 && before < 100) skillUpdate(true);
    if (before >= 100 && after < 100) skillUpdate(false);
    return atOnce;
}

void BattleStatus::skillUpdate(bool full)
{
    if (!glow_) return;
    // Ends a running pulse or unfinished fade, so that the old actions cannot compete with the new
    // one.
    glow_->stopAllActions();
    glowing_ = full;
    if (full) {
        glow_->setVisible(true);
        glow_->runAction(Sequence::create({FadeIn::create(0.3f), CallFuncN::create([this](Node* node) { skillMaxEff(node); })}));
    } else {
        glow_->runAction(FadeOut::create(0.3f));
    }
}

// Runs once the fade-in is done and repeats without end, until skillUpdate stops the node's
// actions.
void BattleStatus::skillMaxEff(Node* node)
{
    node->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.2f, 1.1f), ScaleTo::create(0.2f, 1)})));
}

void BattleStatus::updateAt(int turns)
{
    if (!turnNumber_) {
        turnNumber_ = Node::create();
        turnNumber_->setCascadeOpacityEnabled(true);
        addChild(turnNumber_, 30);
    }
    // The digits are rebuilt on each call, since a new number may have a different length;
    // negative turns show as 0.
    turnNumber_->removeAllChildren();
    TKSutil::addNumStr(turnNumber_, std::max(turns, 0), "border_red_%c.png", {130, 35}, 26, 1, 0, TKSutil::kAlignRight);
}

BossStatus* BossStatus::create(Avator* fighter)
{
    auto* plate = makeAutoreleased<BossStatus>();
    plate->build(fighter, true);
    for (int i = 4; i >= 0; --i) {
        // bars_[0] gets the highest order, 5, and bars_[4] the lowest, 1, so emptying a bar
        // uncovers the next one beneath it.
        plate->bars_[4 - i] = bar("battle_hp_boss_" + std::to_string(i) + ".png", {78, 3}, 100);
        plate->addChild(plate->bars_[4 - i], i + 1);
    }
    Sprite* frame = records::frameSprite("battle_hp_bossframe.png");
    frame->setPosition({78, 3});
    plate->addChild(frame, 10);
    return plate;
}

// Bar k covers the 20 points of health below its top, 100 - 20k. At 70 percent, bar 0 is empty,
// bar 1 (top 80) stands at 50, and bars 2 to 4 are full.
float BossStatus::barValue(int k, float percent)
{
    const float top = 100.0f - 20.0f * static_cast<float>(k);
    if (percent >= top) return 100;
    return std::max(0.0f, 100.0f - (top - percent) / 20.0f * 100.0f);
}

float BossStatus::barPercent(int k) const
{
    return k >= 0 && k < 5 && bars_[k] ? bars_[k]->percentage() : 0;
}

// When stepping, a call moves only the first unsettled bar, by one point, so the bars change one
// after another. Falling from 90 to 70 percent takes bar 0 from 50 to 0 in 50 calls, then bar 1
// from 100 to 50 in 50 more; the call after that returns true.
bool BossStatus::updateHp(float percent, bool atOnce)
{
    if (atOnce) {
        for (int k = 0; k < 5; ++k) bars_[k]->setPercentage(barValue(k, percent));
        return true;
    }
    for (int k = 0; k < 5; ++k) {
        const float target = barValue(k, percent);
        const float value = bars_[k]->percentage();
        if (value == target) continue;
        bars_[k]->setPercentage(towards(value, target, 1));
        return false;
    }
    return true;
}

/*
 * Ticks buffs, lets the enemies act and carries a battle from one phase to the next. enemyAttack
 * runs the scripted enemies first, then hands over to zakoAttack, which starts the repeated check
 * waitEndAttack. That check holds the battle until the fighters are idle, the fallen are gone and
 * the drops have landed; only then does afterWait read state_ and choose the next phase, wave or
 * ending. A fallen enemy passes from deaths through fadeOut to clearAvator, which takes it out of
 * enemies_, so an empty enemies_ means the wave is won.
 */
#include "battle/BattleLayer.h"

#include "battle/SkillCutIn.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/actions/Actions.h"
#include "engine/lua/LuaSandbox.h"
#include "engine/spine/SkeletonNode.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"

#include <cmath>

using namespace engine;

namespace {

// A buff without an effect node shows nothing; otherwise the node goes above the fighter's other
// children up to z 500.
void showBuffEffect(Avator* fighter, const Buff& buff)
{
    if (Node* effect = buff.buffEffect()) fighter->addChild(effect, 500);
}

} // namespace

// Heals or hurts by a percentage of the full hit points, rounded down, then takes one turn off
// each buff of a living fighter, whatever its kind. A buff with one turn left therefore still acts
// here before it is erased.
void BattleLayer::turnStartEffects()
{
    for (auto* side : {&party_, &enemies_}) {
        for (auto& fighterRef : *side) {
            Avator* fighter = fighterRef.get();
            if (fighter->dead) continue;
            for (auto it = fighter->buffs.begin(); it != fighter->buffs.end();) {
                Buff& buff = **it;
                if (buff.kind == Buff::kRegenerate) {
                    fighter->hpChange(battle::saturatedFromDouble(std::floor(static_cast<float>(fighter->maxHp) * (static_cast<float>(buff.value) / 100.0f))));
                    showBuffEffect(fighter, buff);
                } else if (buff.kind == Buff::kPoison) {
                    int d = battle::saturatedFromDouble(std::floor(static_cast<float>(fighter->maxHp) * (static_cast<float>(buff.value) / 100.0f)));
                    if (fighter->scripted) d = luaDamage(fighter, d, 0, true);
                    // Poison leaves at least one hit point: with maxHp 1000, value 25 and 200 hp
                    // left, 250 becomes 199. The cap follows luaDamage, so a script's answer is
                    // held to it too.
                    if (d >= fighter->hp) d = fighter->hp - 1;
                    // With 0 hp the cap gives -1, which hpChange(-d) would turn into healing.
                    d = std::max(d, 0);
                    addBossDamage(*fighter, d);
                    fighter->hpChange(-d);
                    showBuffEffect(fighter, buff);
                }
                --buff.turns;
                // A buff laid with no turns left would otherwise never end.
                it = buff.turns <= 0 ? fighter->buffs.erase(it) : it + 1;
            }
        }
    }
}

// Describes one fighter to the Lua scripts. The attribute is the effective one, not a stored base
// value.
LuaArgument BattleLayer::fighterTable(Avator* fighter) const
{
    LuaTable table;
    table.set("fullHp", fighter->maxHp).set("hp", fighter->hp).set("attribute", fighter->effectiveAttribute);
    return table;
}

void BattleLayer::enemyAttack()
{
    state_ = kEnemyAttack;
    reorderChild(enemyLayer_, 11);
    reorderChild(partyLayer_, 10);
    float a = 0.1f;
    // Iterates over a copy whose references keep the enemies alive, so a change to enemies_ during
    // an action cannot upset the loop.
    for (auto& enemyRef : std::vector<RefPtr<Avator>>(enemies_)) {
        Avator* enemy = enemyRef.get();
        if (!enemy->scripted || enemy->dead) continue;
        bool stop = false;
        scriptedAction(enemy, a, stop);
        // A cut-in has taken over: the remaining enemies do not act in this pass and zakoAttack
        // does not start the wait. Control comes back through skillCutInEnd.
        if (stop) return;
    }
    zakoAttack(a);
}

// Asks the enemy's script for one action and carries it out. The script gets the state of both
// sides and leaves its decision in the global table "ret"; delay spaces the blows of successive
// enemies, and stop tells enemyAttack to break off.
void BattleLayer::scriptedAction(Avator* enemy, float& delay, bool& stop)
{
    // A run-out counter is noted in hardPending_ and restarted at the interval plus one, with a
    // saturating add so that a huge interval cannot wrap to a negative number.
    if (enemy->turnCounter < 1) {
        hardPending_ = true;
        enemy->turnCounter = battle::saturatedAdd(enemy->attackInterval, 1);
    }
    // Twelve arguments: the party's five slots, the enemies' five (nil for an empty or fallen
    // slot), the wave turn and the caller.
    std::vector<LuaArgument> arguments(2 * kMaxSide);
    size_t own = 0;
    for (size_t i = 0; i < kMaxSide; ++i) {
        if (i < party_.size() && !party_[i]->dead) arguments[i] = fighterTable(party_[i].get());
        if (i < enemies_.size()) arguments[kMaxSide + i] = fighterTable(enemies_[i].get());
        if (i < enemies_.size() && enemies_[i].get() == enemy) own = i;
    }
    arguments.push_back(waveTurn_);
    LuaTable self;
    // "pos" uses the same bits as the "target" mask below: bits 0 to 4 are the party's slots, 5 to
    // 9 the enemies'. An enemy in slot 2 gets 1 << 7, which is 128.
    self.set("fullHp", enemy->maxHp).set("hp", enemy->hp).set("attribute", enemy->effectiveAttribute)
        .set("attack", enemy->attack).set("pos", 1 << (5 + own));
    arguments.push_back(self);
    LuaSandbox* lua = enemy->scripted;
    if (!lua->call("attack", arguments)) return;
    LuaFields ret = lua->globalTable("ret", {"type", "target", "point", "turn", "file", "motion", "effect"});
    // A "ret" that is not a table is a failed call: the enemy does nothing.
    if (!ret.exists()) return;
    lastRet_[enemy] = ret;
    const int type = ret.integer("type");
    scriptActions_.push_back(type);
    const int mask = ret.integer("target");
    // Applies act to the living fighters whose bit is set in the mask. A mask of 36 (4 + 32) names
    // party slot 2 and enemy slot 0; bits for empty slots are ignored.
    auto named = [&](auto&& act) {
        for (size_t i = 0; i < kMaxSide; ++i) {
            if (i < party_.size() && (mask & (1 << i)) && !party_[i]->dead) act(party_[i].get());
            if (i < enemies_.size() && (mask & (1 << (5 + i))) && !enemies_[i]->dead) act(enemies_[i].get());
        }
    };
    switch (type) {
    // The enemy passes, and returning here leaves delay unchanged, so the next one does not wait
    // for it.
    case 0:
        return;
    case 100:
        // The sign of "point" decides between healing and harm, as it goes to hpChange unaltered.
        named([&](Avator* fighter) { fighter->hpChange(ret.integer("point")); });
        break;
    case 200:
        if (std::string path = GDTUtil::path(ret.string("file")); !path.empty()) SoundManager::sharedObject()->playSE(path);
        break;
    case 999:
        attackAnimation(delay, enemy, enemy->motionName);
        break;
    case 1000: {
        enemy->actionState = Avator::kAttacking;
        // The callback holds a reference so that the enemy outlives the cut-in, even if it leaves
        // the battle meanwhile.
        RefPtr<Avator> hold(enemy);
        SkillCutIn* cutIn = SkillCutIn::create(enemy, [this, hold](Avator* user) { skillCutInEnd(user); });
        topLayer_->addChild(cutIn);
        stop = true;
        return;
    }
    // Any other number is taken as a buff kind and laid on the named fighters with the script's
    // strength and duration.
    default:
        named([&](Avator* fighter) { layBuff(fighter, type, ret.integer("point"), ret.integer("turn")); });
        break;
    }
    // Reached only after an action that needs room: if the first enemy starts at 0.1, the next
    // starts at 0.6.
    delay += 0.5f;
}

// Lets the unscripted enemies whose counter has run out strike, each 0.2 after the one before:
// three of them starting from 0.1 strike at 0.1, 0.3 and 0.5. The counter is reset before the
// blow, and the plate is told at once.
void BattleLayer::zakoAttack(float x)
{
    for (auto& mobRef : std::vector<RefPtr<Avator>>(enemies_)) {
        Avator* mob = mobRef.get();
        if (mob->scripted || mob->dead || mob->turnCounter > 0) continue;
        mob->turnCounter = mob->attackInterval;
        if (mob->statusPlate()) mob->statusPlate()->updateAt(mob->turnCounter);
        int unused = 0;
        firePassives(mob, false, unused);
        attackAnimation(x, mob, mob->motionName);
        x += 0.2f;
    }
    // Scheduled even when nobody struck, because the turn goes on only through this check.
    schedule("waitEndAttack", [this](float dt) { waitEndAttack(dt); });
}

void BattleLayer::waitEndAttack(float)
{
    // A blow whose "hit" never came is applied when its attacker is done.
    for (auto& [attacker, record] : attackRecords_)
        if (!record.applied && attacker->actionState == Avator::kIdle) onHit(const_cast<Avator*>(attacker));
    // A fallen enemy keeps the state kDying until clearAvator removes it, so this also waits for
    // its fade.
    for (auto* side : {&party_, &enemies_})
        for (auto& fighter : *side)
            if (fighter->actionState != Avator::kIdle) return;
    bool anyDied = false;
    deaths(anyDied);
    // After a new death the check must run again, since the dying animation and any drops have
    // only just begun.
    if (anyDied || dropAnimating_) return;
    // Must come before afterWait, which may start enemyAttack and schedule the same name again;
    // unscheduling afterwards would cancel that new wait.
    unschedule("waitEndAttack");
    afterWait();
}

// Finds fighters newly at 0 hp or below and starts their end. The dead flag makes this happen once
// per fighter, though the check calls it repeatedly.
void BattleLayer::deaths(bool& anyDied)
{
    for (auto* side : {&party_, &enemies_}) {
        for (auto& fighterRef : std::vector<RefPtr<Avator>>(*side)) {
            Avator* fighter = fighterRef.get();
            if (fighter->hp > 0 || fighter->dead) continue;
            anyDied = true;
            SoundManager::sharedObject()->playSE(SoundManager::kDead);
            fighter->actionState = Avator::kDying;
            fighter->dead = true;
            const bool enemy = fighter->side == Avator::kEnemySide;
            // The player's lock must not stay on a fallen enemy, so the target and its sight are
            // cleared together.
            if (enemy && fighter->id == lockedTarget_) {
                lockedTarget_ = -1;
                sight_->setVisible(false);
            }
            auto fade = [this, fighter, enemy] { fadeOut(fighter, enemy); };
            SkeletonNode* skeleton = fighter->skeleton();
            // The fade waits for the end of this animation; without a skeleton or a track entry it
            // starts immediately. Clearing track 0 stops the motion running there.
            spine::TrackEntryPtr entry = skeleton ? skeleton->addAnimation(3, "dead", false, 0.2f) : nullptr;
            if (skeleton) skeleton->clearTrack(0);
            // The listener lives in the fighter's own skeleton: it must not hold the fighter.
            if (entry)
                entry->setEndListener([this, fighter, enemy](spine::TrackEntry&) { fadeOut(fighter, enemy); });
            else
                fade();
        }
    }
}

// Fades the fighter out over 0.3 seconds. Only an enemy is then removed: a fallen party member
// stays in party_ as dead, which keeps the slot numbers of the others and lets afterWait recognise
// a wipe-out.
void BattleLayer::fadeOut(Avator* fighter, bool enemy)
{
    // An enemy stays busy until it is gone, so the turn does not go on with it.
    if (!enemy) fighter->actionState = Avator::kIdle;
    RefPtr<Avator> hold(fighter);
    std::vector<ActionInterval*> steps{FadeOut::create(0.3f)};
    if (enemy) steps.push_back(CallFunc::create([this, hold] { clearAvator(hold.get()); }));
    fighter->setCascadeOpacityEnabled(true);
    fighter->runAction(Sequence::create(steps));
}

void BattleLayer::clearAvator(Avator* fighter)
{
    // Erasing the list entry and leaving the parent may drop the last other references, while the
    // fighter is still used below.
    RefPtr<Avator> hold(fighter);
    // Both maps are keyed by the bare pointer, and waitEndAttack dereferences the keys of
    // attackRecords_, so the entry must go with the fighter.
    attackRecords_.erase(fighter);
    lastRet_.erase(fighter);
    if (fighter->side == Avator::kPlayerSide) {
        std::erase(party_, hold);
        fighter->removeFromParent();
        return;
    }
    const Size w = Director::shared().winSize();
    if ((fighter->dropKind == "ring" || fighter->dropKind == "item") && fighter->dropAmount > 0 && dropLayer_) {
        // Past the batch's capacity more sprites only cost memory; the counter still counts
        // every one of them at the end of the stage.
        const int sprites = std::min(fighter->dropAmount, kMaxDropSprites);
        Array* color = battleDat_ ? battleDat_->getArray("itemColor") : nullptr;
        for (int k = 0; k < sprites; ++k) {
            Sprite* drop = records::frameSprite(fighter->dropKind == "ring" ? "battle_ring.png" : "battle_coin.png");
            if (fighter->dropKind == "item" && color && color->count() >= 3) {
                // Colour channels are limited to a byte's range: 300 becomes 255, and -5 becomes
                // 0.
                auto channel = [&](size_t i) { return static_cast<uint8_t>(std::clamp(records::intAt(color, i, 255), 0, 255)); };
                drop->setColor({channel(0), channel(1), channel(2)});
            }
            drop->setPosition(fighter->position() + Vec2{static_cast<float>(engine::random32Modulo(80)) - 40,
                                                         static_cast<float>(engine::random32Modulo(80))});
            drop->setScale(0);
            // The sprites pop up one after another with a little scatter (number 10 starts after
            // 0.2 to 0.29 seconds), then fly to the top of the screen and report to ringDropAfter.
            drop->runAction(Sequence::create({
                DelayTime::create(k * 0.02f + static_cast<float>(engine::random32Modulo(10)) / 100.0f),
                EaseBackOut::create(ScaleTo::create(0.3f, 1)),
                EaseIn::create(MoveTo::create(0.5f, {w.width / 2 - 50, w.height - 16}), 2),
                CallFuncN::create([this](Node* node) { ringDropAfter(node); }),
            }));
            dropLayer_->addChild(drop);
        }
        // Keeps waitEndAttack from finishing until ringDropAfter has removed the last sprite.
        dropAnimating_ = true;
    }
    std::erase(enemies_, hold);
    fighter->removeFromParent();
}

void BattleLayer::ringDropAfter(Node* sprite)
{
    sprite->removeFromParent();
    if (dropLayer_->children().empty()) dropAnimating_ = false;
    ++dropsShown_;
    // Drops can land faster than the 0.1 second shrink, so the old action is stopped before the
    // icon is enlarged again.
    dropIcon_->stopAllActions();
    dropIcon_->setScale(1.2f);
    dropIcon_->runAction(ScaleTo::create(0.1f, 1));
    drawDropCounter();
}

void BattleLayer::dropUpCount(float)
{
    if (dropsShown_ < dropsTotal_) {
        // Two a frame, but never longer than about two seconds: a total in the millions would
        // otherwise count for hours.
        const long long step = std::max<long long>(2, dropsTotal_ / 120);
        // Adding in long long avoids overflow near the int limit, and the minimum stops exactly on
        // the total. With 12000 drops the step is 100.
        dropsShown_ = static_cast<int>(std::min<long long>(static_cast<long long>(dropsShown_) + step, dropsTotal_));
        drawDropCounter();
        return;
    }
    unschedule("dropUpCount");
    sendBattleData();
}

// An empty enemies_ is tested before the wipe-out, so when both sides fall together the player
// wins. Otherwise state_ leads from the party's attack to the enemies', from there to the next
// turn, and from a skill back to choosing cards.
void BattleLayer::afterWait()
{
    const bool wiped = std::all_of(party_.begin(), party_.end(), [](const auto& m) { return m->dead; });
    if (enemies_.empty() || wiped) {
        answerArea_->setVisible(false);
        state_ = kBusy;
        dimLayer_->setOpacity(0);
        // waveIndex_ counts from 0: with three waves, index 2 is the last and clears the stage.
        if (enemies_.empty() && waveIndex_ + 1 < waveCount()) {
            ++waveIndex_;
            nextBattle();
        } else if (enemies_.empty()) {
            stageCleared();
        } else {
            partyWiped();
        }
        return;
    }
    if (state_ == kPartyAttack) {
        enemyAttack();
    } else if (state_ == kEnemyAttack) {
        state_ = kBusy;
        nextTurn();
    } else if (state_ == kSkillRunning) {
        state_ = kChoosing;
        showCards();
        dimLayer_->setOpacity(128);
    }
}

void BattleLayer::stageCleared()
{
    SoundManager::sharedObject()->playSE(SoundManager::kStageClear);
    long long total = 0;
    Array* drops = battleDat_->getArray("dropData");
    // Sums the second element of each drop row in long long, then clamps the sum to the int range.
    for (size_t i = 0; drops && i < drops->count(); ++i) total += records::intAt(records::arrayAt(drops, i), 1);
    dropsTotal_ = static_cast<int>(std::clamp<long long>(total, 0, std::numeric_limits<int>::max()));
    const Size w = Director::shared().winSize();
    // The result is sent once on either path: directly when the counter already shows everything,
    // or by dropUpCount when it has caught up.
    if (dropsShown_ < dropsTotal_) {
        Sprite* bonus = records::frameSprite("battle_bonus.png");
        bonus->setPosition({w.width / 2, w.height - 100});
        bonus->setScale(0);
        bonus->runAction(EaseBackOut::create(ScaleTo::create(0.5f, 1)));
        topLayer_->addChild(bonus);
        schedule("dropUpCount", [this](float dt) { dropUpCount(dt); });
    } else {
        sendBattleData();
    }
}

void BattleLayer::partyWiped()
{
    SoundManager::sharedObject()->playSE(SoundManager::kGameOver);
    const Size w = Director::shared().winSize();
    Sprite* over = records::frameSprite("battle_gameover.png");
    over->setPosition({w.width / 2, w.height - 150});
    over->setOpacity(0);
    // The picture fades in while sliding down 50, rests half a second, and continueCall follows
    // one second after the start.
    over->runAction(Sequence::create({
        Spawn::create({FadeIn::create(0.5f), MoveBy::create(0.5f, {0, -50})}),
        DelayTime::create(0.5f),
        CallFunc::create([this] { continueCall(); }),
    }));
    topLayer_->addChild(over);
}

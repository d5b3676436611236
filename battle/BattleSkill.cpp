/*
 * Carries out the special skills used in battle and the majority question that can come before the
 * party's attack. A skill passes from the detail window through the cut-in to partySkill, which
 * spends the points, applies the effect chosen by the skill's type string and leaves the end of
 * the turn to waitEndAttack; an enemy's cut-in ends in an attack instead. The bout half requests a
 * question when none is in hand, shows it, and applies the outcome to the living party members
 * before playerAttack.
 */
#include "battle/BattleLayer.h"

#include "battle/BoutWindow.h"
#include "battle/SkillCutIn.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "net/GdtHttpRequest.h"
#include "records/Buff.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "windows/SkillDetail.h"

#include <cmath>

using namespace engine;

namespace {

// ⌊maximum × percent ÷ 100⌋ in single precision, saturating.
int shareOf(int maximum, int percent)
{
    return battle::saturatedFromDouble(std::floor(static_cast<float>(maximum) * (static_cast<float>(percent) / 100.0f)));
}

} // namespace

void BattleLayer::openSkillWindow(Avator* member)
{
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    state_ = kSkillWindow;
    SkillDetail* window = SkillDetail::create(member, this, [this](int answer) { skillDetailClosed(answer); });
    topLayer_->addChild(window);
}

// An id that matches a living party member starts that member's cut-in. With no such match, as for
// a dead member's id, nothing starts and the last line returns the battle to kChoosing.
void BattleLayer::skillDetailClosed(int memberId)
{
    for (auto& memberRef : party_) {
        Avator* member = memberRef.get();
        if (member->id != memberId || member->dead) continue;
        cardLayer_->setVisible(false);
        // Leaving kSkillWindow here keeps the check after the loop from undoing the start of the
        // skill.
        state_ = kSkillRunning;
        dimLayer_->setOpacity(0);
        // The callback captures this reference, so the member lives at least as long as the cut-in
        // keeps the callback.
        RefPtr<Avator> hold(member);
        topLayer_->addChild(SkillCutIn::create(member, [this, hold](Avator* user) { skillCutInEnd(user); }));
        ++skillUses_;
        break;
    }
    if (state_ == kSkillWindow) state_ = kChoosing;
}

void BattleLayer::skillCutInEnd(Avator* user)
{
    if (user->side == Avator::kPlayerSide) return partySkill(user);
    attackAnimation(0.1f, user, "special");
    zakoAttack(0.6f);
}

// A skillTarget of -1 means one fighter, -2 means every living fighter on the chosen side, and
// other values are a mask of attribute bits. A mask of 5 picks living fighters whose effective
// attribute contains bit 1 or bit 4. The list can be empty, so callers loop over it rather than
// take its first entry.
std::vector<Avator*> BattleLayer::skillTargets(Avator* user, bool party) const
{
    std::vector<Avator*> targets;
    if (user->skillTarget == -1) {
        if (party) {
            targets.push_back(user);
        } else if (auto index = battle::selectTarget(Avator::kPlayerSide, -1, party_, enemies_, lockedTarget_)) {
            targets.push_back(enemies_[*index].get());
        }
        return targets;
    }
    for (auto& fighter : party ? party_ : enemies_)
        if (!fighter->dead && (user->skillTarget == -2 || (fighter->effectiveAttribute & user->skillTarget)))
            targets.push_back(fighter.get());
    return targets;
}

// The buff joins the fighter's list whether or not it has a picture; a null effect only means
// nothing is drawn.
void BattleLayer::layBuff(Avator* fighter, int kind, int value, int turns)
{
    Buff* buff = Buff::create(kind, value, turns);
    fighter->buffs.push_back(buff);
    if (Node* effect = buff->buffEffect()) fighter->addChild(effect, 500);
}

void BattleLayer::playEffect(Avator* fighter, const std::string& name)
{
    if (Node* effect = Buff::effectNamed(name)) fighter->addChild(effect, 500);
}

void BattleLayer::waitAfterSkill()
{
    // The one-shot timer gives the effects a second on screen before the waitEndAttack calls
    // begin.
    scheduleOnce("skillWait", [this](float) { schedule("waitEndAttack", [this](float dt) { waitEndAttack(dt); }); }, 1.0f);
}

void BattleLayer::partySkill(Avator* user)
{
    // The full cost is taken before the type is examined, so a type with no branch below still
    // spends the points.
    user->skillPointChange(-user->skillPointMax);
    const std::string& type = user->skillType;
    const int value = user->skillValue;
    const int turns = user->skillTurns;
    // An attack skill starts waitEndAttack at once and returns, bypassing the one-second wait that
    // the other types share.
    if (type == "attack") {
        attackAnimation(0.1f, user, "special");
        schedule("waitEndAttack", [this](float dt) { waitEndAttack(dt); });
        return;
    }
    if (type == "heal") {
        for (Avator* target : skillTargets(user, true)) {
            playEffect(target, "EF_cure");
            // Each target recovers a share of its own maximum: with value 30, a maximum of 250
            // gives 75 and one of 333 gives 99.
            target->hpChange(shareOf(target->maxHp, value));
        }
    } else if (type == "regenerate" || type == "damegeUp" || type == "damegeDown" || type == "criticalUp") {
        // The three that act at once count this turn as their first; they may end up with no
        // turns left, which lasts for this turn's blows only.
        int kind = Buff::kRegenerate, left = turns;
        if (type == "damegeUp") kind = Buff::kDamageUp, left = turns - 1;
        if (type == "damegeDown") kind = Buff::kDamageDown, left = turns - 1;
        if (type == "criticalUp") kind = Buff::kCriticalUp, left = turns - 1;
        for (Avator* target : skillTargets(user, true)) layBuff(target, kind, value, left);
    } else if (type == "poison") {
        for (Avator* target : skillTargets(user, false)) layBuff(target, Buff::kPoison, value, turns);
    } else if (type == "goad") {
        layBuff(user, Buff::kGoad, value, turns);
    } else if (type == "answer") {
        // This buff and the attributeChange one go into the battle's own list, not a fighter's, so
        // no target is chosen for them.
        battleBuffs_.push_back(Buff::create(Buff::kAnswer, value, turns));
    } else if (type == "attributeChange") {
        battleBuffs_.push_back(Buff::create(Buff::kAttributeChange, value, turns));
        std::vector<RefPtr<QuizData>>& list = listInUse();
        // Only the questions on the cards; a short list has fewer than four.
        for (size_t i = 0; i < cards_.size() && i < list.size(); ++i) {
            // Bits are added and none removed: attribute 1 with value 4 becomes 5. The question
            // record itself changes, and card i must correspond to list entry i for the icon to
            // agree with it.
            list[i]->attribute |= value;
            if (auto* icon = dynamic_cast<Sprite*>(cards_[i]->childByTag(kCardAttributeTag)))
                if (SpriteFrame* frame = SpriteFrameCache::shared().spriteFrameByName(
                        "attribute_" + std::to_string(list[i]->attribute & 15) + ".png"))
                    icon->setSpriteFrame(frame);
        }
    }
    // Every kind, even one the battle does not know, goes back to the cards.
    waitAfterSkill();
}

// Runs up to twice for one bout: the first call may send the request, and majorityResult calls it
// again once the reply is in. The question stays in majority_ while its window is open, because
// boutResult still needs its id.
void BattleLayer::boutChance()
{
    if (!majority_.empty()) {
        RefPtr<Majority> question = majority_.back();
        BoutWindow* window = BoutWindow::create(this, [this](const BoutWindow::Answer& a) { boutResult(a.side, a.kind, a.amount); },
                                                question.get());
        topLayer_->addChild(window);
        return;
    }
    if (majorityAsked_) {
        // The server had no question for the bout: the party attacks as after any right answer.
        playerAttack();
        return;
    }
    // Set before posting, so a reply that brings no question leads to playerAttack and not to a
    // second request.
    majorityAsked_ = true;
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "requestMajority");
    command->setString("userId", GlobalConfig::sharedObject()->userId);
    post(command.get(), &BattleLayer::quizDataResult);
}

// A missing or non-array field adds nothing, yet boutChance must still run or the battle would
// stay waiting for its bout.
void BattleLayer::majorityResult(const rapidjson::Value& reply)
{
    auto majority = reply.FindMember("majority");
    if (majority != reply.MemberEnd() && majority->value.IsArray()) {
        RefPtr<Array> array(TKSutil::json2array(majority->value));
        for (auto& m : Majority::loadArray(array.get())) majority_.push_back(m);
    }
    boutChance();
}

void BattleLayer::boutResult(int side, int kind, int amount)
{
    // The last entry is the one boutChance showed. It is recorded under its id with the chosen
    // side, then removed so that it is not asked again.
    if (!majority_.empty()) {
        battle::setResult(results_, std::to_string(majority_.back()->quizId), true, side);
        majority_.pop_back();
    }
    // Looping over a copy keeps the iteration valid and the members referenced even if a call
    // below alters party_.
    for (auto& memberRef : std::vector<RefPtr<Avator>>(party_)) {
        Avator* member = memberRef.get();
        if (member->dead) continue;
        if (kind == bout::kPower) {
            playEffect(member, "EF_power_up");
            // Added directly instead of through layBuff, so the buff's own picture is not attached
            // on top of EF_power_up.
            member->buffs.push_back(Buff::create(Buff::kDamageUp, bout::attackBonus(amount), 1));
        } else if (kind == bout::kHeal) {
            playEffect(member, "EF_cure");
            member->hpChange(shareOf(member->maxHp, amount));
        } else if (kind == bout::kSkill) {
            member->skillPointChange(amount);
        }
    }
    playerAttack();
}

/*
 * Carries a blow from its calculation to its impact. attackAnimation picks the targets, settles
 * every damage and files them in attackRecords_ under the attacker; the hit points themselves fall
 * later, when the skeleton's "hit" event or applyRecord brings onHit to that record. playerAttack
 * starts such blows for the living party members one after another and then polls waitEndAttack.
 * Passive skills run before the blow is calculated, because they work through the attacker's
 * buffs.
 */
#include "battle/BattleLayer.h"

#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "engine/lua/LuaSandbox.h"
#include "engine/spine/SkeletonNode.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"

#include <cmath>

using namespace engine;

namespace {

// A factor on durations, so a smaller battleSpeed makes waits and moves shorter.
float speed()
{
    return GlobalConfig::sharedObject()->battleSpeed;
}

bool knownMotion(const std::string& motion)
{
    return motion == "move" || motion == "stand" || motion == "throw" || motion == "special";
}

bool carries(const Avator& fighter, int kind)
{
    for (auto& buff : fighter.buffs)
        if (buff->kind == kind) return true;
    return false;
}

} // namespace

void BattleLayer::playerAttack()
{
    state_ = kPartyAttack;
    // The attacking party is drawn over the enemies while its turn lasts.
    reorderChild(partyLayer_, 11);
    reorderChild(enemyLayer_, 10);
    ++combo_;
    maxCombo_ = std::max(maxCombo_, combo_);
    float d = 0.1f;
    // The loop runs over a copy that holds references, so a change to party_ during a blow can
    // neither break the iteration nor free a member in use.
    for (auto& memberRef : std::vector<RefPtr<Avator>>(party_)) {
        Avator* member = memberRef.get();
        if (member->dead) continue;
        // Sharing an attribute bit with the current question doubles the skill points.
        // firePassives takes this gain by reference and may raise it, so skillPointChange has to
        // come after it.
        int gain = current_ && (current_->attribute & member->effectiveAttribute) ? 2 : 1;
        firePassives(member, true, gain);
        attackAnimation(d, member, member->motionName);
        member->skillPointChange(gain);
        // Only living members use up a delay: with the second of three dead, the others start at
        // 0.1 and 0.3, before speed() is applied.
        d += 0.2f;
    }
    schedule("waitEndAttack", [this](float dt) { waitEndAttack(dt); });
}

// Fires each conditional passive whose trigger holds now. Buffs pushed here count for the coming
// blow only if this runs before attackAnimation, which reads attacker->buffs. skillGain is changed
// by "skillUp" alone, and only for the party.
void BattleLayer::firePassives(Avator* member, bool party, int& skillGain)
{
    const int percent = battle::hpPercent(member->hp, member->maxHp);
    // With no answer given yet the time is 0, which meets "fastanswer" for any positive threshold.
    const float answered = answerTimes_.empty() ? 0 : answerTimes_.back();
    int fired = 0;
    for (PassiveSkill* skill : member->getAllPassive()) {
        if (!skill || !skill->isConditional()) continue;
        const std::string& t = skill->trigger;
        bool fires = false;
        if (party) {
            if (t == "combo") fires = combo_ >= skill->threshold;
            else if (t == "fastanswer") fires = answered < static_cast<float>(skill->threshold);
            else if (t == "percent") fires = static_cast<int>(engine::random32Modulo(100)) < skill->threshold;
            else if (t == "hpMore") fires = percent > skill->threshold;
            else if (t == "hpLess") fires = percent < skill->threshold;
        } else {
            if (t == "percent") fires = skill->threshold < static_cast<int>(engine::random32Modulo(100));
            else if (t == "hpMore") fires = skill->threshold < percent;
            else if (t == "hpLess") fires = percent < skill->threshold;
        }
        if (!fires) continue;
        if (party) ++weaponSkillUses_;
        // Each passive fired gets the next burst picture, the fifth being the last, and a start
        // value 0.2 later: the third passes "battle_burst_3.png" and 0.4.
        member->fireImage("battle_burst_" + std::to_string(std::min(fired + 1, 5)) + ".png", fired * 0.2f);
        ++fired;
        // The values are percentages. "heal" rounds down: maxHp 1250 with value 15 restores 187. A
        // kind not listed changes nothing, though its burst has been shown and counted.
        const std::string& k = skill->kind;
        if (k == "damegeUp") member->buffs.push_back(Buff::create(Buff::kDamageUp, skill->value, 1));
        else if (k == "damegeDown") member->buffs.push_back(Buff::create(Buff::kDamageDown, skill->value, 1));
        else if (k == "criticalUp") member->buffs.push_back(Buff::create(Buff::kCriticalUp, skill->value, 1));
        else if (k == "noReduce") member->buffs.push_back(Buff::create(Buff::kNoReduce, 0, 1));
        else if (k == "heal") member->hpChange(battle::saturatedFromDouble(std::floor(static_cast<double>(member->maxHp) * skill->value / 100.0)));
        else if (k == "skillUp" && party) skillGain = battle::saturatedAdd(skillGain, skill->value);
    }
}

// Settles one blow completely before anything moves: targets, motion, strength, damage for each
// target, then the record and the animation. delay is scaled by speed().
void BattleLayer::attackAnimation(float delay, Avator* attacker, const std::string& motionIn)
{
    RefPtr<Avator> keep(attacker);
    const int side = attacker->side;
    attacker->actionState = Avator::kAttacking;
    const engine::LuaFields* ret = nullptr;
    if (attacker->scripted) {
        // ret is non-null exactly for scripted attackers, and the branches below rely on that; one
        // without a stored Lua reply gets an empty field set instead of null.
        auto found = lastRet_.find(attacker);
        static const engine::LuaFields empty;
        ret = found != lastRet_.end() ? &found->second : &empty;
    }
    std::string motion = motionIn;
    std::vector<RefPtr<Avator>> targets;
    // Adds one opponent if selectTarget finds one. When it finds none the list stays empty, and
    // the blow ends early below.
    auto pick = [&](int slot) {
        if (auto index = battle::selectTarget(side, slot, party_, enemies_, lockedTarget_))
            targets.push_back(side == Avator::kPlayerSide ? enemies_[*index] : party_[*index]);
    };
    if (ret) {
        // Each bit of "target" names a party slot: 5 means slots 0 and 2. Dead members drop out,
        // and a single survivor goes through pick, while several are all hit. A mask of 0 leaves
        // the choice to selectTarget.
        const int mask = ret->integer("target");
        if (mask == 0) {
            pick(-1);
        } else {
            std::vector<int> candidates;
            for (size_t i = 0; i < party_.size() && i < kMaxSide; ++i)
                if ((mask & (1 << i)) && !party_[i]->dead) candidates.push_back(static_cast<int>(i));
            if (candidates.size() == 1) pick(candidates.front());
            else
                for (int i : candidates) targets.push_back(party_[static_cast<size_t>(i)]);
        }
        // A walk leads to one target only, so a blow at several is struck from where the attacker
        // stands.
        motion = targets.size() <= 1 ? ret->string("motion", "move") : "stand";
    } else if (motion == "special" && attacker->skillTarget != -1) {
        // A skillTarget of -2 takes every living opponent; other values are attribute bits, and an
        // opponent sharing one of them is hit.
        std::vector<RefPtr<Avator>>& others = side == Avator::kPlayerSide ? enemies_ : party_;
        for (auto& other : others)
            if (!other->dead && (attacker->skillTarget == -2 || (other->effectiveAttribute & attacker->skillTarget)))
                targets.push_back(other);
    } else {
        pick(-1);
    }
    // A blow with nobody to hit, or a move nobody knows, records nothing and ends at once.
    if (targets.empty() || !knownMotion(motion)) {
        attacker->actionState = Avator::kIdle;
        attackRecords_.erase(attacker);
        return;
    }

    // The strength before buffs comes from the script's "point" for scripted attackers. A party
    // member whose attribute does not match the question strikes at half, so 75 becomes 37, but a
    // special is exempt and takes skillValue as a percentage: attack 200 at 150 gives 300.
    int c = attacker->attack;
    if (ret) {
        c = ret->integer("point");
    } else if (side == Avator::kPlayerSide && current_ && !(current_->attribute & attacker->effectiveAttribute) && motion != "special") {
        c = std::max(c / 2, 0);
    } else if (motion == "special") {
        c = battle::saturatedFromDouble(std::floor(static_cast<float>(attacker->attack) * (static_cast<float>(attacker->skillValue) / 100.0f)));
    }
    // Each damage buff takes its share of the unbuffed strength, so buffs add up and do not
    // compound: 200 with buffs of 50 and 25 gets 100 + 50 and strikes with 350.
    int bonus = 0;
    // The critical chance in percent; a buff of 20 raises it to 25 rolls out of 100.
    int critical = 5;
    for (auto& buff : attacker->buffs) {
        if (buff->kind == Buff::kDamageUp)
            bonus = battle::saturatedFromDouble(std::floor(static_cast<double>(bonus) + static_cast<double>(c) * (buff->value / 100.0)));
        if (buff->kind == Buff::kCriticalUp) critical = battle::saturatedAdd(critical, buff->value);
    }
    const int e = std::max(battle::saturatedAdd(c, bonus), 0);
    const bool noReduce = carries(*attacker, Buff::kNoReduce);

    AttackRecord record;
    record.base = e;
    for (auto& target : targets) {
        target->actionState = Avator::kTargeted;
        // Rolled for each target separately, so one blow can be critical for some and plain for
        // others.
        const bool crit = static_cast<int>(engine::random32Modulo(100)) < critical;
        int damage = battle::blowDamage(e, attacker->effectiveAttribute, target->attribute, noReduce, crit, target->buffs);
        if (side == Avator::kPlayerSide && target->scripted) damage = luaDamage(target.get(), damage, attacker->effectiveAttribute, false);
        // Comes after the Lua call so that a negative answer from a script cannot turn a blow into
        // healing.
        damage = std::max(damage, 0);
        if (side == Avator::kPlayerSide) {
            // The tallies take the full damage, even where it exceeds the target's remaining hit
            // points; judgeMissions and the end report read them.
            attackDameges_.push_back(damage);
            addBossDamage(*target, damage);
        } else
            receiveDameges_.push_back(damage);
        // projectedHp falls now and hp only in onHit, so between the two it already counts blows
        // still on their way.
        target->projectedHp = battle::saturatedAdd(target->projectedHp, -damage);
        record.targets.push_back(target);
        record.damages.push_back(damage);
        record.critical.push_back(crit);
    }
    // Has to be filed before the motion starts, because onHit finds it by attacker; a record of an
    // earlier blow is replaced.
    attackRecords_[attacker] = std::move(record);
    if (SkeletonNode* skeleton = attacker->skeleton()) {
        skeleton->setEventListener([this, attacker](spine::TrackEntry&, const spine::Event& event) {
            if (event.data && event.name() == "hit") onHit(attacker);
        });
    }

    const float d = delay * speed();
    if (motion == "move") {
        const Avator* first = targets.front().get();
        // Stops 170 short of the first target, on the side facing the middle: an enemy at x 800 is
        // met at 630, a party member at 200 at 370.
        const Vec2 destination = first->position() + Vec2{first->side == Avator::kEnemySide ? -170.0f : 170.0f, 0};
        // Must be read before MoveTo starts changing the position.
        attacker->homePosition = attacker->position();
        attacker->runAction(Sequence::create({
            DelayTime::create(d),
            CallFunc::create([attacker] { attacker->actionStart("run"); }),
            MoveTo::create(speed() * 0.5f, destination),
            CallFunc::create([attacker] { attacker->attackMoveEnd(); }),
        }));
    } else if (motion == "special") {
        SkeletonNode* skeleton = attacker->skeleton();
        spine::TrackEntryPtr entry = skeleton ? skeleton->addAnimation(1, attacker->attackAnimation, false, d) : nullptr;
        // Without an animation no end event would arrive, so the attack is ended here at once.
        if (!entry) {
            attacker->attackEnd();
        } else {
            // The attacker owns its skeleton; a reference from the skeleton back would keep both.
            entry->setEndListener([attacker](spine::TrackEntry&) { attacker->attackEnd(); });
        }
    } else {
        attacker->runAction(Sequence::create({DelayTime::create(d), CallFunc::create([attacker] { attacker->attackDelayEnd(); })}));
    }
}

// Lets a target's script replace the damage about to reach it; if the script gives no integer, the
// damage passes through unchanged. The result may be negative, so the caller has to limit it.
int BattleLayer::luaDamage(Avator* target, int damage, int attribute, bool poison)
{
    if (!target->scripted) return damage;
    LuaTable blow;
    blow.set("damege", damage).set("attribute", attribute);
    if (poison) blow.set("damegeType", "poison");
    LuaTable receiver;
    receiver.set("fullHp", target->maxHp).set("hp", target->hp).set("attribute", target->effectiveAttribute).set("attack", target->attack);
    const LuaArgument arguments[] = {blow, receiver};
    std::optional<int> replaced = target->scripted->callForInteger("damege", arguments);
    return replaced ? *replaced : damage;
}

// Lands the filed blow: sound, effects, label and loss of hit points for each target. It works
// once per record, so an animation with several "hit" events, or a later applyRecord, does no
// further damage.
void BattleLayer::onHit(Avator* attacker)
{
    auto found = attackRecords_.find(attacker);
    if (found == attackRecords_.end() || found->second.applied) return;
    Weapon* weapon = attacker->getWeapon();
    const std::string sound = weapon && !weapon->hitSound.empty() ? weapon->hitSound : SoundManager::kMeleeChop;
    if (std::string path = GDTUtil::path(sound); !path.empty()) SoundManager::sharedObject()->playSE(path);
    struct Effect {
        std::string name;
        float x, y;
    };
    // One effect comes from the script's reply, or a list of name, x and y from the weapon;
    // "EF_normal" serves when neither applies.
    std::vector<Effect> effects;
    if (attacker->scripted) {
        auto ret = lastRet_.find(attacker);
        effects.push_back({ret != lastRet_.end() ? ret->second.string("effect", "EF_normal") : "EF_normal", 0, 0});
    } else if (weapon && weapon->hitEffects) {
        for (size_t i = 0; i < weapon->hitEffects->count(); ++i) {
            Array* entry = records::arrayAt(weapon->hitEffects.get(), i);
            effects.push_back({records::textAt(entry, 0), static_cast<float>(records::numberAt(entry, 1)),
                               static_cast<float>(records::numberAt(entry, 2))});
        }
    } else {
        effects.push_back({"EF_normal", 0, 0});
    }
    AttackRecord& record = found->second;
    for (size_t i = 0; i < record.targets.size(); ++i) {
        Avator* target = record.targets[i].get();
        const int damage = record.damages[i];
        std::string label;
        // A critical hit takes precedence. Otherwise a damage above the record's base is labelled
        // by who suffers it: 150 on a base of 100 shows "good" on an enemy and "bad" on a party
        // member.
        if (record.critical[i]) label = "critical";
        else if (damage > record.base) label = target->side == Avator::kEnemySide ? "good" : "bad";
        for (const Effect& effect : effects) {
            const std::string data = GDTUtil::path(effect.name + ".json");
            const std::string atlas = GDTUtil::path(effect.name + ".atlas");
            SkeletonNode* node = data.empty() || atlas.empty() ? nullptr : SkeletonNode::create(data, atlas, 0.27f);
            // A missing effect costs only its picture; the damage below is still applied.
            if (!node || !target->overlayNode()) continue;
            float x = effect.x, y = effect.y;
            // "EF_" effects are mirrored on enemies, offset included: x 20 becomes -20.
            if (target->side == Avator::kEnemySide && effect.name.find("EF_") != std::string::npos) {
                node->setScaleX(-node->scaleX());
                x = -x;
            }
            // "SE_" effects are scattered by -25 to 24 on both axes and turned by -12.5 to 11.5
            // degrees, so repeated ones do not lie exactly on each other.
            if (effect.name.find("SE_") != std::string::npos) {
                x += static_cast<float>(engine::random32Modulo(50)) - 25;
                y += static_cast<float>(engine::random32Modulo(50)) - 25;
                node->setRotation(static_cast<float>(engine::random32Modulo(25)) - 12.5f);
            }
            node->setPosition({x, y});
            if (spine::TrackEntryPtr entry = node->setAnimation(0, "effect", false))
                entry->setEndListener([node](spine::TrackEntry&) { node->removeFromParent(); });
            target->overlayNode()->addChild(node, 20);
        }
        target->hpChange(-damage, label);
        // Tested after hpChange, so a state set there counts; states above 39 are left as they
        // are.
        if (target->actionState <= 39) {
            SkeletonNode* skeleton = target->skeleton();
            spine::TrackEntryPtr entry = damage >= 1 && skeleton ? skeleton->addAnimation(2, "damege", false, 0.2f) : nullptr;
            if (entry) {
                target->actionState = Avator::kHurt;
                // The target may have begun to die while the hurt animation ran, and going back to
                // idle would undo that.
                entry->setEndListener([target](spine::TrackEntry&) {
                    if (target->actionState < Avator::kDying) target->actionState = Avator::kIdle;
                });
            } else {
                target->actionState = Avator::kIdle;
            }
        }
    }
    record.applied = true;
}

// Lands a blow whose "hit" event has not come; after a landed one it does nothing.
void BattleLayer::applyRecord(Avator* attacker)
{
    onHit(attacker);
}

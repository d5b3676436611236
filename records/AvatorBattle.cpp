/*
 * Applies hit-point and skill-point changes in battle and shows them over the fighter. A change
 * sets the value at once; the bars follow through one scheduled update, which runs until the plate
 * reports both bars in place and then stops itself. setupStatus builds the overlay and the plate,
 * and effectLayer lets numbers and icons attach to the fighter itself before the overlay exists.
 * Numbers and icons remove themselves when their action ends.
 */
#include "records/Avator.h"

#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "engine/Random.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kStatusKey = "avatorStatus";

// The magnitude of the lowest int does not fit in an int, and std::abs on it is undefined, so it
// becomes the highest int.
int saturatedMagnitude(int value)
{
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(value);
}

// Bars move towards a share of a maximum; a maximum of 0 shows an empty bar.
float percentOf(int value, int maximum)
{
    return maximum > 0 ? static_cast<float>(value) / static_cast<float>(maximum) * 100.0f : 0.0f;
}

} // namespace

void Avator::hpChange(int delta, const std::string& label)
{
    if (dead) return;
    // The sum is widened so that a large delta cannot overflow before the clamp: hp 30 with delta
    // -50 gives -20, then 0, while the number shown is 50.
    long long next = static_cast<long long>(hp) + delta;
    if (next < 0) next = 0;
    if (next > maxHp) next = maxHp;
    hp = static_cast<int>(next);
    // The number shows the change asked for, even where the clamp made it smaller.
    showNumber(saturatedMagnitude(delta), label);
    scheduleStatus();
}

void Avator::skillPointChange(int delta)
{
    if (dead) return;
    long long next = static_cast<long long>(skillPoint) + delta;
    if (next > skillPointMax) next = skillPointMax;
    if (next < 0) next = 0;
    skillPoint = static_cast<int>(next);
    scheduleStatus();
}

void Avator::scheduleStatus()
{
    // A running update needs no restart, as statusStep reads the current values at each step and
    // so picks up later changes.
    if (statusAnimating_) return;
    statusAnimating_ = true;
    schedule(kStatusKey, [this](float) { statusStep(); });
}

// Without a plate the update ends on its first step.
void Avator::statusStep()
{
    AvatorStatusPlate* plate = statusPlate_.get();
    // The skill bar only starts once the hit-point bar has arrived.
    if (plate && (!plate->updateHp(percentOf(hp, maxHp), false) || !plate->updateSkill(percentOf(skillPoint, skillPointMax), false)))
        return;
    unschedule(kStatusKey);
    statusAnimating_ = false;
}

void Avator::cleanup()
{
    engine::Node::cleanup();
    // Clean-up drops the scheduled update, so the next change must schedule it again.
    statusAnimating_ = false;
}

// May be called again: overlay and plate are made once, so a later mode changes nothing while a
// plate exists, but an unscripted enemy's turn count is passed on each time. After onExit has
// dropped the plate, a new one goes into the kept overlay.
void Avator::setupStatus(int mode)
{
    if (!overlay_) {
        overlay_ = engine::Node::create();
        overlay_->setCascadeOpacityEnabled(true);
        addChild(overlay_.get(), 999);
    }
    if (!statusPlate_) {
        if (AvatorStatusPlate* plate = AvatorStatusPlate::make(this, mode)) {
            plate->setPosition({-60, -30});
            overlay_->addChild(plate);
            statusPlate_ = plate;
        }
    }
    if (statusPlate_ && side == kEnemySide && !scripted) statusPlate_->updateAt(turnCounter);
}

engine::Node* Avator::effectLayer()
{
    return overlay_ ? overlay_.get() : this;
}

void Avator::showNumber(int magnitude, const std::string& label)
{
    using namespace engine;
    Rand48& random = Rand48::shared();
    Node* number = Node::create();
    const float x = static_cast<float>(random.next() % 100) - 50;
    const float y = static_cast<float>(random.next() % 50) + 65;
    number->setPosition({x, y});
    number->setScale(0);
    // The fade acts on this parent node, so opacity must cascade to reach the badge and the
    // digits.
    number->setCascadeOpacityEnabled(true);
    if (!label.empty()) {
        Sprite* badge = records::frameSprite("battle_" + label + ".png");
        badge->setRotation(20);
        badge->setPosition({80, 50});
        number->addChild(badge);
    }
    TKSutil::addNumStr(number, magnitude, "border_red_%c.png", {50, 20}, 26, 1, 0, TKSutil::kAlignRight);
    number->runAction(Sequence::create({
        Spawn::create({ScaleTo::create(0.2f, 1), MoveBy::create(0.6f, {0, 20}), EaseIn::create(FadeOut::create(0.8f), 4)}),
        RemoveSelf::create(),
    }));
    effectLayer()->addChild(number, 10);
}

void Avator::fireImage(const std::string& frameName, float delay)
{
    using namespace engine;
    Rand48& random = Rand48::shared();
    Sprite* icon = records::frameSprite(frameName);
    const float x = static_cast<float>(random.next() % 20) - 10;
    const float y = static_cast<float>(random.next() % 20) + 140;
    icon->setPosition({x, y});
    icon->setScale(0);
    // Growing takes 0.4 s and fading the next 0.3 s, so the icon goes 0.7 s after the delay; with
    // delay 0.5 that is 1.2 s in all.
    std::vector<ActionInterval*> steps;
    if (delay > 0) steps.push_back(DelayTime::create(delay));
    steps.push_back(Spawn::create({EaseBackOut::create(ScaleTo::create(0.4f, 1.5f)),
                                   Sequence::create({DelayTime::create(0.4f), FadeOut::create(0.3f)})}));
    steps.push_back(RemoveSelf::create());
    icon->runAction(Sequence::create(steps));
    effectLayer()->addChild(icon, 10);
}

void Avator::removeNove(engine::Node* node)
{
    if (node) node->removeFromParent();
}

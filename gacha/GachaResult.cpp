/*
 * Plays the show after a lottery draw: locked doors open stage by stage, then the prizes appear
 * one by one, then a summary grid offers another draw or the end. state_ decides what a tap does,
 * and chained actions move it on: unlock shakes the doors, nextJail opens them or cuts to the
 * prizes, and jailOpened waits for the next lock or calls startAvatorGet. index_ counts stages
 * first and is set back to 0 to count prizes. Doors, lock, arrows and lights live under
 * presentation_, so the pointers to them are cleared when its children go.
 */
#include "gacha/GachaResult.h"

#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "engine/spine/SkeletonNode.h"
#include "gacha/GachaCommon.h"
#include "gacha/PageGacha.h"
#include "main/MainLayer.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/Medal.h"
#include "windows/DetailWindow.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

// Each flag is one bit, so a stage can combine them: 21 is 16 + 4 + 1, which marks light 1,
// enlarges the push sign and brings in the figure.
constexpr int kFlagFigure = 1;
constexpr int kFlagBigLock = 2;
constexpr int kFlagBigPush = 4;
constexpr int kFlagFastArrows = 8;
constexpr int kFlagLight1 = 16;
constexpr int kFlagLight2 = 32;
constexpr int kFlagBigLights = 64;
constexpr int kFlagFastLights = 128;
constexpr int kFlagBlueSparks = 256;

// Lets createJail stop the arrows' and the push sign's motion from the stage before without
// touching other actions.
constexpr int kArrowActionTag = 7;

Size screen() { return Director::shared().visibleSize(); }

SoundManager& sound() { return *SoundManager::sharedObject(); }

bool isRecordKind(const std::string& kind) { return kind == "avator" || kind == "weapon"; }

// The character of a prize record as the lottery shows it: no weapon, no accessory, plain skin.
Avator* plainAvator(const Array* record)
{
    Avator* avator = Avator::load(record);
    if (!avator) return nullptr;
    avator->setWeapon(nullptr);
    avator->setAccessory(nullptr);
    avator->skinName = "normal";
    return avator;
}

// The picture of a prize that is no character or weapon; none when there is none to show.
Sprite* thingPicture(const Array* prize)
{
    const std::string kind = records::textAt(prize, 0);
    if (kind == "ring") return Sprite::createWithSpriteFrameName("item_ring.png");
    if (kind == "rainbowRing") return Sprite::createWithSpriteFrameName("item_rainbowring.png");
    // Element 3 is a file name for these kinds; for characters and weapons the same place holds
    // the record array.
    if (kind == "item" || kind == "skin" || kind == "accessory") return gacha::downloadedPicture(records::textAt(prize, 3));
    return nullptr;
}

void growFromNothing(Node* node, float scale, float time, float delay = 0)
{
    // EaseBackOut overshoots a little before settling at scale; a delay is put in front only when
    // it is above 0, and the node stays at size 0 until it has passed.
    node->setScale(0);
    ActionInterval* grow = EaseBackOut::create(ScaleTo::create(time, scale));
    node->runAction(delay > 0 ? Sequence::create({DelayTime::create(delay), grow}) : grow);
}

} // namespace

// The stage list is copied, so later changes to the caller's array do not alter the number of
// stages in mid-show, while prizes_ refers to the array it was given. Null stages become an empty
// list, and the show then goes straight to the prizes.
GachaResult* GachaResult::create(Array* prizes, Array* stages, PageGacha* page, Array* quests, const std::string& gachaMode)
{
    auto* result = new GachaResult();
    result->autorelease();
    result->prizes_ = prizes ? prizes : Array::create();
    Array* copy = Array::create();
    if (stages)
        for (const auto& stage : *stages) copy->add(stage.get());
    result->stages_ = copy;
    result->page_ = page;
    result->quests_ = quests;
    result->gachaMode_ = gachaMode;
    result->build();
    return result;
}

// Elements that cannot be read fall back to door 1, lock 1, shut and no flags. A shut stage is
// where nextJail goes over to the prizes, so a bad entry shortens the show instead of halting it.
GachaResult::Stage GachaResult::stageAt(const Array* stages, size_t index)
{
    const Array* entry = stages ? stages->at<Array>(index) : nullptr;
    Stage stage;
    stage.door = records::intAt(entry, 0, 1);
    stage.lock = records::intAt(entry, 1, 1);
    stage.opened = records::boolAt(entry, 2, false);
    stage.flags = records::intAt(entry, 3, 0);
    return stage;
}

int GachaResult::prizeRarity(const Array* prize)
{
    const std::string kind = records::textAt(prize, 0);
    // Characters and weapons carry their rarity at index 7 of the record; other prizes at index 2
    // of the prize itself.
    const int rarity = isRecordKind(kind) ? records::intAt(records::arrayAt(prize, 3), 7, 1) : records::intAt(prize, 2, 1);
    // Keeps the number usable for frame names and star rows: 9 becomes 5 and 0 becomes 1.
    return std::clamp(rarity, 1, 5);
}

void GachaResult::build()
{
    const Size s = screen();
    setContentSize(s);
    // Opacity cascades from here through the containers, so the fade in onEnter and the one in
    // summaryTouch reach the whole view.
    setCascadeOpacityEnabled(true);
    Sprite* base = Sprite::create("gacha_result.jpg");
    if (!base) base = Sprite::create();
    base->setPosition({s.width / 2, s.height / 2});
    addChild(base);

    presentation_ = Node::create();
    presentation_->setCascadeOpacityEnabled(true);
    addChild(presentation_, 10);
    stageLayer_ = Node::create();
    stageLayer_->setCascadeOpacityEnabled(true);
    presentation_->addChild(stageLayer_);
    // The black ground has z-order 0; doors are put at 10 - k and so stay above it for the first
    // ten stages.
    stageLayer_->addChild(LayerColor::create({0, 0, 0, 255}, s.width, s.height));
    serif_ = gacha::frameOrBlank("gacha_serif_" + gachaMode_ + ".png");
    serif_->setPosition({s.width / 2 - 260, s.height / 2 + 50});
    presentation_->addChild(serif_, 20);

    if ((lockSpark_ = ParticleSystem::create("LockSpark.plist"))) {
        lockSpark_->setPosition({s.width / 2, s.height / 2});
        lockSpark_->stopSystem();
        lockSpark_->setVisible(false);
        stageLayer_->addChild(lockSpark_, 0, kLockSparkTag);
    }
    arrows_ = Node::create();
    arrows_->setCascadeOpacityEnabled(true);
    presentation_->addChild(arrows_, 20);
    arrowDown_ = gacha::frameOrBlank("gacha_arrow_down.png");
    arrowDown_->setPosition({s.width / 2, 424});
    arrowUp_ = gacha::frameOrBlank("gacha_arrow_up.png");
    arrowUp_->setPosition({s.width / 2, 152});
    push_ = gacha::frameOrBlank("gacha_push.png");
    push_->setPosition({s.width / 2 + 130, 385});
    for (Sprite* arrow : {arrowDown_, arrowUp_, push_}) arrows_->addChild(arrow);

    const Vec2 lightAt[2] = {{s.width / 2 + 200, s.height / 2 - 100}, {s.width / 2 - 250, s.height / 2 + 150}};
    for (int i = 0; i < 2; ++i) {
        lights_[i] = gacha::frameOrBlank("gacha_searchlight.png");
        lights_[i]->setPosition(lightAt[i]);
        lights_[i]->setOpacity(0);
        presentation_->addChild(lights_[i], 15);
    }
    if ((prizeSparkle_ = ParticleSystem::create("gacha_particle.plist"))) {
        prizeSparkle_->setPosition({s.width / 2, s.height / 2});
        prizeSparkle_->stopSystem();
        prizeSparkle_->setVisible(false);
        addChild(prizeSparkle_, 5, kPrizeSparkleTag);
    }
    skip_ = gacha::frameOrBlank("gacha_skip.png");
    skip_->setPosition({s.width - 55, s.height - 55});
    addChild(skip_, 100);

    // Comes after the arrows and lights exist, because createJail also starts their motion for the
    // first stage.
    createJail();
    setOpacity(0);
}

void GachaResult::onEnter()
{
    Node::onEnter();
    if (MainLayer* layer = MainLayer::sharedObject()) layer->menuFullView(false);
    TouchDispatcher::shared().addTargetedDelegate(this, kTouchPriority, true);
    registered_ = true;
    // A second entry only hides the menu and registers for touches again; the show itself keeps
    // its place.
    if (shown_) return;
    shown_ = true;
    runAction(FadeIn::create(0.5f));
    state_ = kWaitLock;
    // Without stages there is no lock to tap: the prizes come at once.
    if (stageCount() == 0) startAvatorGet();
}

void GachaResult::onExit()
{
    if (registered_) TouchDispatcher::shared().removeDelegate(this);
    registered_ = false;
    // A non-zero doorSound_ means the door sound was started and not yet stopped, as when the view
    // leaves while the doors shake; it would otherwise go on without a view.
    if (doorSound_) sound().stopSE(doorSound_);
    doorSound_ = 0;
    if (MainLayer* layer = MainLayer::sharedObject()) layer->menuFullView(true);
    Node::onExit();
}

ActionInterval* GachaResult::sweep(int light, float segment) const
{
    // A closed path of four smooth segments around the doors; light 2 goes the other way round.
    const float dx = light == 0 ? -1.0f : 1.0f;
    // The third points of the legs, (240, 0), (0, -120), (-240, 0) and (0, 120) before dx sets the
    // sign, add up to zero, so repeating the path does not carry the light away. With segment 0.6
    // one round takes 2.4 seconds.
    const BezierConfig legs[4] = {
        {{dx * 80, 60}, {dx * 160, 60}, {dx * 240, 0}},
        {{dx * 80, -60}, {dx * 80, -120}, {0, -120}},
        {{dx * -80, -60}, {dx * -160, -60}, {dx * -240, 0}},
        {{dx * -80, 60}, {dx * -80, 120}, {0, 120}},
    };
    std::vector<ActionInterval*> path;
    for (const auto& leg : legs) path.push_back(BezierBy::create(segment, leg));
    return Sequence::create(path);
}

void GachaResult::createJail()
{
    if (static_cast<size_t>(index_) >= stageCount()) return;
    const Size s = screen();
    const int k = index_;
    const Stage stage = stageAt(stages_.get(), static_cast<size_t>(k));
    // Door 6 is a mixed pair, picture 5 on the left and 4 on the right; other numbers use one
    // picture for both. The right one is mirrored in either case.
    const int leftNumber = stage.door == 6 ? 5 : stage.door;
    const int rightNumber = stage.door == 6 ? 4 : stage.door;
    leftDoor_ = gacha::frameOrBlank("gacha_jail_" + std::to_string(leftNumber) + ".png");
    leftDoor_->setPosition({s.width / 2 - 284, s.height / 2});
    rightDoor_ = gacha::frameOrBlank("gacha_jail_" + std::to_string(rightNumber) + ".png");
    rightDoor_->setFlipX(true);
    rightDoor_->setPosition({s.width / 2 + 284, s.height / 2});
    lock_ = gacha::frameOrBlank("gacha_lock_" + std::to_string(stage.lock) + ".png");
    lock_->setPosition({s.width / 2, 285});
    lock_->setScale(stage.flags & kFlagBigLock ? 1.5f : 1.0f);
    // Later stages get a lower z-order, so the next doors can be built while the old ones are
    // still sliding away in front of them.
    for (Sprite* part : {leftDoor_, rightDoor_, lock_}) stageLayer_->addChild(part, 10 - k);

    if (arrowDown_) {
        const float leg = stage.flags & kFlagFastArrows ? 0.5f / 2.5f : 0.5f;
        struct Bob {
            Sprite* arrow;
            float from;
            float to;
        };
        for (const Bob& bob : {Bob{arrowDown_, 424, 404}, Bob{arrowUp_, 152, 172}}) {
            // The old swing may have stopped midway, so the arrow is put back at its start; the
            // two arrows move 20 units towards each other and back.
            bob.arrow->stopActionByTag(kArrowActionTag);
            bob.arrow->setPositionY(bob.from);
            Action* action = RepeatForever::create(Sequence::create(
                {EaseIn::create(MoveTo::create(leg, {s.width / 2, bob.to}), 2), EaseOut::create(MoveTo::create(leg, {s.width / 2, bob.from}), 2)}));
            action->setTag(kArrowActionTag);
            bob.arrow->runAction(action);
        }
        const float size = stage.flags & kFlagBigPush ? 2.3f : 1.3f;
        push_->stopActionByTag(kArrowActionTag);
        // One beat lasts a second: 0.3 to grow, 0.1 to shrink by 0.3 and 0.6 at rest.
        Action* pulse = RepeatForever::create(Sequence::create(
            {EaseBackOut::create(ScaleTo::create(0.3f, size)), ScaleTo::create(0.1f, size - 0.3f), DelayTime::create(0.6f)}));
        pulse->setTag(kArrowActionTag);
        push_->runAction(pulse);
    }
    lightMarked_[0] = stage.flags & kFlagLight1;
    lightMarked_[1] = stage.flags & kFlagLight2;
    for (int i = 0; i < 2; ++i) {
        if (!lights_[i]) continue;
        // The sweep runs while the light is still transparent; unlock makes the marked ones
        // visible, and stopping the actions here also ends a leftover fade.
        lights_[i]->stopAllActions();
        lights_[i]->setScale(stage.flags & kFlagBigLights ? 1.5f : 1.0f);
        float segment = i == 0 ? 0.6f : 0.5f;
        if (stage.flags & kFlagFastLights) segment /= 2;
        lights_[i]->runAction(RepeatForever::create(sweep(i, segment)));
    }
    if (stage.flags & kFlagFigure) {
        const std::string data = GDTUtil::path("sd_bras_001.json");
        const std::string atlas = GDTUtil::path("sd_bras_001.atlas");
        // Empty paths mean the files are not there, and the stage then plays without the figure.
        if (SkeletonNode* figure = data.empty() || atlas.empty() ? nullptr : SkeletonNode::create(data, atlas)) {
            if (figure_) figure_->removeFromParent();
            figure_ = figure;
            // A negative x scale mirrors the figure; it waits at y = -200 until unlock moves it
            // up.
            figure_->setScale(-0.27f, 0.27f);
            figure_->setAnimation(0, "idle", true);
            figure_->setPosition({s.width / 2 - 300, -200});
            presentation_->addChild(figure_, 12);
        }
    }
    if (lockSpark_) {
        lockSpark_->setStartColor(stage.flags & kFlagBlueSparks ? Color4F{0.4494197f, 0.590728f, 0.9126411f, 1}
                                                                 : Color4F{0.9173116f, 0.6300697f, 0.4334848f, 1});
    }
}

bool GachaResult::touchBegan(Touch* touch)
{
    // Taps count in three states. While doors open or the view closes they fall to default and do
    // nothing, yet true is still returned so that they are swallowed here.
    switch (state_) {
    case kWaitLock:
        // Skipping is possible only before the first lock is opened, since unlock removes this
        // button.
        if (skip_ && skip_->isVisible() && nodeContainsTouch(*skip_, *touch)) {
            sound().playSE(SoundManager::kSelect);
            skip_->setVisible(false);
            startAvatorGet();
        } else if (lock_ && nodeContainsTouch(*lock_, *touch)) {
            unlock();
        }
        break;
    case kSinglePrizes:
        // A tap anywhere moves on; past the last prize nextAvatorGet opens the summary.
        ++index_;
        nextAvatorGet();
        break;
    case kSummary:
        summaryTouch(touch);
        break;
    default:
        break;
    }
    return true;
}

// Starts the opening of the current stage and leaves the rest to timed actions: seStart,
// searchLightOff and nextJail are called from the left door's sequence. state_ changes at once, so
// a second tap cannot open the same lock twice.
void GachaResult::unlock()
{
    const int k = index_;
    sound().playSE(SoundManager::kUnlock);
    state_ = kOpening;
    if (skip_) skip_->removeFromParent();
    skip_ = nullptr;
    if (serif_) serif_->removeFromParent();
    serif_ = nullptr;
    if (arrows_) arrows_->setVisible(false);
    for (int i = 0; i < 2; ++i)
        if (lightMarked_[i] && lights_[i]) lights_[i]->setOpacity(255);

    if (figure_) {
        sound().playSE(SoundManager::kPremiere);
        // Up in 0.5 seconds, 1.2 in view, down in 0.5, using the x it stands at now.
        figure_->runAction(Sequence::create({EaseBackOut::create(MoveTo::create(0.5f, {figure_->position().x, 0})), DelayTime::create(1.2f),
                                             MoveTo::create(0.5f, {figure_->position().x, -200})}));
        figure_->addAnimation(1, "win", false, 0.8f);
    }
    Sprite* lock = lock_;
    // Cleared before the sprite removes itself, so touchBegan cannot test a lock that is gone.
    lock_ = nullptr;
    lock->runAction(Sequence::create({EaseBackIn::create(ScaleTo::create(0.5f, 0)), RemoveSelf::create()}));
    if (lockSpark_) {
        // One step below the doors of stage k, so the sparks shine from behind them.
        stageLayer_->reorderChild(lockSpark_, 9 - k);
        lockSpark_->resetSystem();
        lockSpark_->setVisible(true);
    }

    // Both doors wait, shake ten times (creeping 30 units apart), wait a moment shared by both,
    // then jump back; the left door runs the sound and the next step.
    const float wait = 1.0f + static_cast<float>(Rand48::shared().next() % 10) / 10.0f;
    // Captured by the callbacks below, which keeps the view alive as long as they exist.
    RefPtr<GachaResult> self(this);
    for (Sprite* door : {leftDoor_, rightDoor_}) {
        if (!door) continue;
        const bool left = door == leftDoor_;
        const float out = left ? -6.0f : 6.0f;
        const Vec2 home = door->position();
        // With a wait of 1.7 the doors take 1.0 + 10 x 0.2 + 1.7 + 0.1 = 4.8 seconds from the tap
        // to nextJail.
        std::vector<ActionInterval*> steps{DelayTime::create(1.0f)};
        if (left) steps.push_back(CallFunc::create([self] { self->seStart(); }));
        steps.push_back(Repeat::create(Sequence::create({MoveBy::create(0.1f, {out, 0}), MoveBy::create(0.1f, {-out / 2, 0})}), 10));
        if (left) steps.push_back(CallFunc::create([self] { self->searchLightOff(); }));
        steps.push_back(DelayTime::create(wait));
        steps.push_back(MoveTo::create(0.1f, home));
        if (left) steps.push_back(CallFunc::create([self] { self->nextJail(); }));
        door->runAction(Sequence::create(steps));
    }
}

void GachaResult::seStart()
{
    doorSound_ = sound().playSE(SoundManager::kGoGoGo);
}

// Runs when the shaking stops, so lights and sound end before the doors' final pause.
void GachaResult::searchLightOff()
{
    for (Sprite* light : lights_)
        if (light) light->runAction(FadeTo::create(0.3f, 0));
    if (doorSound_) sound().stopSE(doorSound_);
    doorSound_ = 0;
}

void GachaResult::nextJail()
{
    const Size s = screen();
    const int k = index_;
    if (lockSpark_) lockSpark_->setVisible(false);
    // Read before index_ moves on: the result belongs to the stage just unlocked.
    const Stage stage = stageAt(stages_.get(), static_cast<size_t>(k));
    RefPtr<GachaResult> self(this);
    if (!stage.opened) {
        sound().playSE(SoundManager::kGachaClosed);
        // Nothing after a shut stage is shown: the prizes follow.
        index_ = static_cast<int>(stageCount());
        LayerColor* dark = LayerColor::create({0, 0, 0, 0}, s.width, s.height);
        presentation_->addChild(dark, 30);
        // The veil darkens for 0.6 seconds and stays for 0.7; jailOpened then finds index_ at the
        // stage count and starts the prizes.
        dark->runAction(Sequence::create({FadeTo::create(0.6f, 196), DelayTime::create(0.7f), CallFunc::create([self] { self->jailOpened(); })}));
        return;
    }
    Sprite* flash = gacha::frameOrBlank("gacha_result_light.png");
    flash->setPosition({s.width / 2, s.height});
    flash->setScale(0);
    presentation_->addChild(flash, 25);
    flash->runAction(Sequence::create({EaseOut::create(Spawn::create({ScaleTo::create(0.5f, 3), RotateBy::create(0.5f, 1800), FadeOut::create(0.5f)}), 2),
                                       RemoveSelf::create()}));
    index_ = k + 1;
    const bool more = static_cast<size_t>(index_) < stageCount();
    for (Sprite* door : {leftDoor_, rightDoor_}) {
        if (!door) continue;
        const bool left = door == leftDoor_;
        std::vector<ActionInterval*> steps{EaseOut::create(MoveTo::create(1.0f, {s.width / 2 + (left ? -960.0f : 960.0f), door->position().y}), 2)};
        // Only the left door reports, or the prizes would start twice; when more stages follow,
        // the splash below makes that call instead.
        if (left && !more) steps.push_back(CallFunc::create([self] { self->jailOpened(); }));
        steps.push_back(RemoveSelf::create());
        door->runAction(Sequence::create(steps));
    }
    // The sliding doors remove themselves, and createJail stores the next pair in these fields.
    leftDoor_ = rightDoor_ = nullptr;
    if (!more) {
        sound().playSE(SoundManager::kGachaOpen);
        return;
    }
    sound().playSE(SoundManager::kNext);
    createJail();
    Node* splash = Node::create();
    splash->setCascadeOpacityEnabled(true);
    splash->setPosition({s.width / 2, s.height / 2});
    splash->addChild(gacha::frameOrBlank("gacha_next.png"));
    Sprite* hyon = gacha::frameOrBlank("gacha_next_hyon.png");
    splash->addChild(hyon);
    hyon->schedule("randomMove", [this, hyon](float) { randomMove(hyon); }, 1.0f / 30);
    presentation_->addChild(splash, 11 - index_);
    splash->setScale(0);
    // The splash lasts 0.5 + 0.3 + 0.5 = 1.3 seconds. state_ is still kOpening meanwhile, so the
    // new lock takes no tap until jailOpened.
    splash->runAction(Sequence::create({EaseBackOut::create(ScaleTo::create(0.5f, 1)), DelayTime::create(0.3f),
                                        Spawn::create({ScaleTo::create(0.5f, 3), FadeOut::create(0.5f)}),
                                        CallFuncN::create([self](Node* node) {
                                            self->clearAfter(node);
                                            self->jailOpened();
                                        })}));
}

void GachaResult::randomMove(Node* node)
{
    // An integer offset in [-5, 5) on each axis, truncated toward zero.
    Rand48& random = Rand48::shared();
    // Truncation joins two ranges at 0: draws of 0.42 and 0.58 give -0.8 and 0.8, and both become
    // 0.
    const auto offset = [&random] { return static_cast<float>(static_cast<int>(random.uniform() * 10 - 5)); };
    node->setPosition({offset(), offset()});
}

void GachaResult::clearAfter(Node* node)
{
    node->removeFromParent();
}

// Where both outcomes of a stage meet: either the stages are used up and the prizes start, or the
// arrows return and the next lock accepts a tap.
void GachaResult::jailOpened()
{
    if (static_cast<size_t>(index_) >= stageCount()) {
        startAvatorGet();
        return;
    }
    if (arrows_) arrows_->setVisible(true);
    state_ = kWaitLock;
}

void GachaResult::startAvatorGet()
{
    index_ = 0;
    // Set before nextAvatorGet, which changes the state to kSummary straight away when there are
    // no prizes.
    state_ = kSinglePrizes;
    if (prizeSparkle_) {
        prizeSparkle_->setVisible(true);
        prizeSparkle_->resetSystem();
    }
    nextAvatorGet();
}

// Returns a positioned node in each case: a record or picture that fails to load ends at the blank
// frame. scale is the size the caller grows it to, 0.5 for a loaded character and 1 otherwise.
Node* GachaResult::prizePicture(const Array* prize, float& scale, int& stars)
{
    const Size s = screen();
    const std::string kind = records::textAt(prize, 0);
    const Array* record = records::arrayAt(prize, 3);
    stars = prizeRarity(prize);
    scale = 1;
    if (kind == "avator") {
        if (Avator* avator = plainAvator(record)) {
            avator->setupImage();
            avator->setPosition({s.width / 2, s.height / 2 - 150});
            if (SkeletonNode* skeleton = avator->skeleton()) skeleton->setAnimation(0, "win", false);
            scale = 0.5f;
            return avator;
        }
    } else if (kind == "weapon") {
        if (Weapon* weapon = Weapon::load(record)) {
            if (Sprite* picture = gacha::downloadedPicture(weapon->imageName + "_ST.png")) {
                picture->setPosition({s.width / 2, s.height / 2});
                return picture;
            }
        }
    }
    Sprite* picture = thingPicture(prize);
    if (!picture) picture = gacha::frameOrBlank("blank.png");
    picture->setPosition({s.width / 2, s.height / 2});
    return picture;
}

void GachaResult::nextAvatorGet()
{
    if (static_cast<size_t>(index_) >= prizes_->count()) {
        allResultPage();
        return;
    }
    const Size s = screen();
    sound().playSE(SoundManager::kGacha);
    // Drops the door stages or the prize before; the pointers below referred to those children and
    // must be cleared with them.
    presentation_->removeAllChildren();
    stageLayer_ = arrows_ = nullptr;
    arrowDown_ = arrowUp_ = push_ = serif_ = leftDoor_ = rightDoor_ = lock_ = nullptr;
    lights_[0] = lights_[1] = nullptr;
    figure_ = nullptr;
    lockSpark_ = nullptr;

    Sprite* light = gacha::frameOrBlank("gacha_result_light.png");
    light->setPosition({s.width / 2, s.height / 2});
    light->runAction(RepeatForever::create(RotateBy::create(10, 360)));
    presentation_->addChild(light);

    const Array* prize = prizes_->at<Array>(static_cast<size_t>(index_));
    float scale = 1;
    int stars = 1;
    Node* picture = prizePicture(prize, scale, stars);
    presentation_->addChild(picture, 1);
    growFromNothing(picture, scale, 0.5f);
    for (int j = 0; j < stars; ++j) {
        Sprite* star = gacha::frameOrBlank("GDT_star.png");
        // Centres the row: with 3 stars the offsets from the middle are -106, -1 and 104.
        star->setPosition({105.0f * j + std::floor(s.width / 2) - 53.0f * stars + 53, 60});
        presentation_->addChild(star, 2);
        star->setScale(0);
        star->runAction(Sequence::create({DelayTime::create(0.1f + 0.05f * j), ScaleTo::create(0.1f, 1)}));
    }
}

void GachaResult::addCell(const Array* prize, int n)
{
    const Size s = screen();
    const std::string kind = records::textAt(prize, 0);
    // Five cells a row, with n / 5 as an integer division: n = 7 falls in column 2, row 1, at the
    // middle of the width and 420 below the top. Its delay is 0.8 seconds, so the cells appear in
    // order.
    const Vec2 at{s.width / 2 - 360 + 180.0f * (n % 5), s.height - 220 - 200.0f * static_cast<float>(n / 5)};
    const float delay = 0.1f * static_cast<float>(n + 1);
    Node* cell = nullptr;
    if (isRecordKind(kind)) {
        const Array* record = records::arrayAt(prize, 3);
        Medal* medal = nullptr;
        if (kind == "avator") {
            if (Avator* avator = plainAvator(record)) medal = Medal::createWithAvator(avator, false, true);
        } else if (Weapon* weapon = Weapon::load(record)) {
            medal = Medal::createWithWeapon(weapon);
        }
        // A record that does not load still gets a cell, the select frame of its rarity.
        cell = medal ? static_cast<Node*>(medal) : gacha::frameOrBlank("GDT_select_" + std::to_string(prizeRarity(prize)) + ".png");
        // The word in element 1 decides the decoration: "ring" shows a count from element 2 and,
        // if element 4 is true, a blinking mark; anything else gets the new mark with its glow.
        if (records::textAt(prize, 1) == "ring") {
            Sprite* ring = gacha::frameOrBlank("gacha_ring.png");
            ring->setPosition({200, 250});
            cell->addChild(ring, 5);
            const int rings = records::intAt(prize, 2);
            // The right-aligned number moves right and up as it gets longer: 7 is placed at x 209,
            // 42 at 223 and 120 at 238.
            const Vec2 digitsAt = rings < 10 ? Vec2{209, 276} : rings < 100 ? Vec2{223, 281} : Vec2{238, 286};
            Node* number = Node::create();
            number->setRotation(-15);
            number->setPosition(digitsAt);
            cell->addChild(number, 6, 600);
            TKSutil::addNumStr(number, rings, "training_num_%c.png", {0, 0}, 15, 1.3f, 0, TKSutil::kAlignRight);
            if (records::boolAt(prize, 4)) {
                Sprite* mark = gacha::frameOrBlank("gacha_overlimit.png");
                mark->setPosition({120, 75});
                mark->runAction(RepeatForever::create(Sequence::create({FadeTo::create(0.5f, 128), FadeTo::create(0.5f, 255)})));
                cell->addChild(mark, 7);
                overLimit_ = true;
            }
        } else {
            Sprite* mark = gacha::frameOrBlank("gacha_new.png");
            mark->setPosition({50, 160});
            cell->addChild(mark, 5);
            struct Glow {
                const char* frame;
                Vec2 offset;
                bool turns;
            };
            // These go into summary_ at z-order -1 and not into the cell, so they lie behind the
            // cells and do not grow with theirs; hence the full position and the same delay.
            for (const Glow& glow : {Glow{"gacha_newlight.png", {5, -5}, true}, Glow{"gacha_newbase.png", {10, 10}, false}}) {
                Sprite* behind = gacha::frameOrBlank(glow.frame);
                behind->setPosition(at + glow.offset);
                behind->setOpacity(0);
                behind->runAction(Sequence::create({DelayTime::create(delay), FadeIn::create(0.2f)}));
                if (glow.turns) behind->runAction(RepeatForever::create(RotateBy::create(5, 360)));
                summary_->addChild(behind, -1);
            }
        }
    } else {
        const int rarity = prizeRarity(prize);
        Sprite* frame = gacha::frameOrBlank("GDT_select_" + std::to_string(rarity) + ".png");
        cell = frame;
        if (Sprite* picture = thingPicture(prize)) {
            picture->setPosition({129, 129});
            picture->setScale(0.5f);
            frame->addChild(picture, 1);
        }
        if ((kind == "ring" || kind == "rainbowRing") && records::intAt(prize, 1) > 0) {
            Node* number = Node::create();
            frame->addChild(number, 2, 600);
            TKSutil::addNumStr(number, records::intAt(prize, 1), "training_num_%c.png", {170, 80}, 15, 1, 0, TKSutil::kAlignRight);
        }
        if (rarity == 5) {
            Sprite* over = gacha::frameOrBlank("GDT_select_5_over.png");
            over->setPosition({frame->contentSize().width / 2, frame->contentSize().height / 2});
            frame->addChild(over, 3);
        }
        if (kind == "skin") skin_ = true;
        if (kind == "accessory") accessory_ = true;
    }
    cell->setPosition(at);
    // The prize index as tag is how summaryTouch finds the cell again.
    summary_->addChild(cell, 0, n);
    growFromNothing(cell, 0.7f, 0.2f, delay);
}

void GachaResult::allResultPage()
{
    const Size s = screen();
    state_ = kSummary;
    // Removing presentation_ takes its whole subtree, hence the pointers into it are cleared with
    // it.
    if (presentation_) presentation_->removeFromParent();
    presentation_ = stageLayer_ = arrows_ = nullptr;
    arrowDown_ = arrowUp_ = push_ = serif_ = leftDoor_ = rightDoor_ = lock_ = nullptr;
    lights_[0] = lights_[1] = nullptr;
    figure_ = nullptr;
    lockSpark_ = nullptr;
    if (prizeSparkle_) prizeSparkle_->removeFromParent();
    prizeSparkle_ = nullptr;
    summary_ = Node::create();
    summary_->setCascadeOpacityEnabled(true);
    addChild(summary_, 1);
    // Reset before the loop, because addCell sets them and nextTutorial reads them later.
    overLimit_ = skin_ = accessory_ = false;

    bool anyCharacter = false;
    for (size_t n = 0; n < prizes_->count(); ++n) {
        const Array* prize = prizes_->at<Array>(n);
        // One character among the prizes is enough for the character title; with none, or no
        // prizes, the weapon title is used.
        anyCharacter = anyCharacter || records::textAt(prize, 0) == "avator";
        addCell(prize, static_cast<int>(n));
    }
    Sprite* title = gacha::frameOrBlank(anyCharacter ? "gacha_result_avator.png" : "gacha_result_weapon.png");
    title->setPosition({s.width / 2, s.height - 65});
    title->setScale(0);
    // Full size is reached after 0.5 seconds, nine wobbles take 0.72 more, and the title rests at
    // 1.52.
    title->runAction(Sequence::create({DelayTime::create(0.2f), EaseIn::create(ScaleTo::create(0.3f, 1), 2),
                                       Repeat::create(Sequence::create({ScaleTo::create(0.04f, 0.9f), ScaleTo::create(0.04f, 1.1f)}), 9),
                                       ScaleTo::create(0.3f, 1)}));
    summary_->addChild(title, 2);
    oneMore_ = gacha::frameOrBlank("gacha_onemore.png");
    oneMore_->setPosition({s.width / 2, 60});
    summary_->addChild(oneMore_, 2);
    endButton_ = gacha::frameOrBlank("gacha_end.png");
    endButton_->setPosition({s.width / 2 + 370, 60});
    summary_->addChild(endButton_, 2);

    GlobalConfig& config = *GlobalConfig::sharedObject();
    // The tutorials wait for the quest window to call back; without quests or a presenter they
    // start now.
    if (quests_ && config.presenters.showQuestResult) {
        // The window is this view's child and cannot call back once the view has gone; holding
        // the view from it would keep both alive for ever.
        config.presenters.showQuestResult(quests_.get(), this, [this] { showTutorial(); });
    } else {
        showTutorial();
    }
}

void GachaResult::summaryTouch(Touch* touch)
{
    for (size_t n = 0; n < prizes_->count(); ++n) {
        Node* cell = summary_->childByTag(static_cast<int>(n));
        const Array* prize = prizes_->at<Array>(n);
        const std::string kind = records::textAt(prize, 0);
        // Only characters and weapons have a detail window; a tap on another prize's cell opens
        // nothing.
        if (!cell || !isRecordKind(kind) || !nodeContainsTouch(*cell, *touch)) continue;
        openDetail(kind, records::arrayAt(prize, 3));
        break;
    }
    int answer = -1;
    if (endButton_ && nodeContainsTouch(*endButton_, *touch)) answer = 0;
    else if (oneMore_ && nodeContainsTouch(*oneMore_, *touch)) answer = 1;
    if (answer < 0) return;
    // Leaves kSummary at once, so taps during the 0.3-second fade cannot run end a second time.
    state_ = kClosing;
    RefPtr<GachaResult> self(this);
    runAction(Sequence::create({FadeOut::create(0.3f), CallFunc::create([self, answer] { self->end(answer); })}));
}

void GachaResult::openDetail(const std::string& kind, const Array* record)
{
    // The player's own copy of that kind when he has one, else the prize record itself.
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    const int baseId = records::intAt(record, 1);
    const Array* owned = nullptr;
    for (const auto& entry : kind == "avator" ? *config.avators : *config.weapons) {
        auto* candidate = dynamic_cast<Array*>(entry.get());
        if (records::intAt(candidate, 1) == baseId) {
            owned = candidate;
            break;
        }
    }
    const Array* shown = owned ? owned : record;
    DetailWindow* window = nullptr;
    if (kind == "avator") {
        if (Avator* avator = Avator::load(shown)) window = DetailWindow::create(avator);
    } else if (Weapon* weapon = Weapon::load(shown)) {
        window = DetailWindow::create(weapon);
    }
    if (!window) return;
    window->raised = true;
    addChild(window, DetailWindow::kZOrder);
}

void GachaResult::showTutorial()
{
    nextTutorial(0);
}

// The tutorials after a draw, one after the other, each shown once.
void GachaResult::nextTutorial(int step)
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    RefPtr<GachaResult> self(this);
    struct Step {
        bool wanted;
        const char* key;
    };
    const Step steps[] = {{overLimit_, "overlimit"}, {skin_, "skinGet"}, {accessory_, "accessoryGet"}};
    // Shows at most one tutorial per call and resumes behind it from its callback. With skin_ and
    // accessory_ set and neither seen, step 0 shows "skinGet", its callback calls nextTutorial(2)
    // for "accessoryGet", and nextTutorial(3) skips the loop and goes on below.
    for (int i = step; i < 3; ++i) {
        if (!steps[i].wanted || config.tutorialFlg->has(steps[i].key)) continue;
        config.tutorial(steps[i].key, [self, i] { self->nextTutorial(i + 1); }, false);
        return;
    }
    if (config.tutorialFlg->has("weaponGacha")) {
        if (!config.tutorialFlg->has("weaponEquipment")) config.tutorial("weaponEquipment", [self] { self->toEquipment(); }, false);
    } else {
        config.tutorial("gachaGet", false);
    }
}

void GachaResult::toEquipment()
{
    if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageWeapon);
}

void GachaResult::end(int answer)
{
    // Removal may drop the last other reference; self keeps the view until the function returns.
    RefPtr<GachaResult> self(this);
    PageGacha* page = page_;
    removeFromParent();
    // Comes after the removal, whose onExit has by then called menuFullView(true) and ended the
    // touch registration.
    if (answer == 1 && page) page->startGacha();
}

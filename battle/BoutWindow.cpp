/*
 * Runs a guessing round as a chain of timed animations, where build() slides two halves in and the
 * callback at the end of each step starts the next one. phase_ guards the chain: inEnd(),
 * titleEnd() and boutStart() act only in the phase they follow, and touchBegan() takes a guess
 * only in kWaiting. choose() settles the answer and the reward before the tally starts, so
 * countUp() and showResult() merely present what is already decided. endBout() removes the window
 * and hands answer_ to the action.
 */
#include "battle/BoutWindow.h"

#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "records/GDTUtil.h"
#include "records/Majority.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
// The tally takes this long (times the battle speed) to count up to the larger side.
constexpr float kCountTime = 1.5f;

// Step durations are multiplied by this value, so a larger battleSpeed makes the bout slower. Each
// step reads it anew.
float speed()
{
    return GlobalConfig::sharedObject()->battleSpeed;
}

Label* whiteText(const std::string& text, float size, Size box)
{
    Label* label = Label::create(text, kFont, size, box, TextHAlignment::Center, TextVAlignment::Center);
    if (label) label->setColor({255, 255, 255});
    return label;
}

} // namespace

// Without a question there is no window, since the later steps read question_ unchecked. The
// result is autoreleased, so the caller has to add it to a parent or hold it.
BoutWindow* BoutWindow::create(Ref* target, Action action, Majority* question)
{
    if (!question) return nullptr;
    auto* window = makeAutoreleased<BoutWindow>();
    window->target_ = target;
    window->action_ = std::move(action);
    window->question_ = question;
    window->build();
    return window;
}

void BoutWindow::build()
{
    const Size w = Director::shared().winSize();
    const float s = speed();
    // The closing FadeOut runs on the window itself; cascading hands its opacity down to the
    // children.
    setCascadeOpacityEnabled(true);
    Sprite* left = records::frameSprite("bout_left.png");
    left->setPosition({-284, w.height / 2});
    left->runAction(EaseOut::create(MoveTo::create(s, {w.width / 2 - 284, w.height / 2}), 2));
    addChild(left);
    Sprite* right = records::frameSprite("bout_right.png");
    right->setPosition({w.width + 284, w.height / 2});
    right->runAction(EaseOut::create(MoveTo::create(s, {w.width / 2 + 284, w.height / 2}), 2));
    addChild(right);
    // The slide takes s and this callback comes after 1.2 times s, so the halves rest briefly
    // before the title appears.
    runAction(Sequence::create({DelayTime::create(s * 1.2f), CallFunc::create([this] { inEnd(); })}));
}

void BoutWindow::inEnd()
{
    // Leaving any phase but kSliding alone keeps a repeated call from adding a second title and
    // logo.
    if (phase_ != kSliding) return;
    phase_ = kTitle;
    const Size w = Director::shared().winSize();
    const float s = speed();
    Sprite* title = records::frameSprite("bout_title.png");
    title->setPosition({w.width / 2, w.height - 62});
    title->setOpacity(0);
    title->runAction(FadeIn::create(0.3f * s));
    addChild(title);
    Sprite* logo = records::frameSprite("bout_logo.png");
    logo->setPosition({w.width / 2, w.height / 2});
    logo->setScale(4);
    // At speed 1 the logo shrinks in for 0.3 seconds, stays for 1.0 and spins out over four turns
    // (1440 degrees) in 0.3, so titleEnd() comes after about 1.6 seconds. RemoveSelf stands last
    // because it removes the node that runs the sequence.
    logo->runAction(Sequence::create({
        EaseIn::create(ScaleTo::create(0.3f * s, 1), 2),
        DelayTime::create(1.0f * s),
        Spawn::create({RotateBy::create(0.3f * s, 1440), ScaleTo::create(0.3f * s, 4), FadeOut::create(0.3f * s)}),
        CallFunc::create([this] { titleEnd(); }),
        RemoveSelf::create(),
    }));
    addChild(logo, 5);
}

void BoutWindow::titleEnd()
{
    if (phase_ != kTitle) return;
    phase_ = kQuestion;
    const Size w = Director::shared().winSize();
    const float s = speed();
    Sprite* frame = records::frameSprite("bout_textframe.png");
    frame->setCascadeOpacityEnabled(true);
    frame->setPosition({w.width / 2, w.height + 100});
    frame->setOpacity(0);
    if (Label* text = whiteText(question_->question, 30, {800, 140})) {
        text->setPosition({435, 93});
        frame->addChild(text);
    }
    // Guessing opens when the frame has arrived, after 0.5 times s. The buttons need 0.6 times s
    // (0.4 delay, 0.2 fade), so a quick touch can hit one that is still fading in.
    frame->runAction(Sequence::create({
        Spawn::create({EaseOut::create(MoveTo::create(0.5f * s, {w.width / 2, w.height - 230}), 2), FadeIn::create(0.5f * s)}),
        CallFunc::create([this] { boutStart(); }),
    }));
    addChild(frame, 10);
    const std::string* answers[2] = {&question_->leftAnswer, &question_->rightAnswer};
    for (int side = 0; side < 2; ++side) {
        Sprite* button = records::frameSprite("bout_answer.png");
        button->setCascadeOpacityEnabled(true);
        button->setPosition({w.width / 2 + (side == 0 ? -240.0f : 240.0f), 235});
        if (Label* text = whiteText(*answers[side], 26, {300, 100})) {
            text->setPosition({165, 60});
            button->addChild(text);
        }
        button->setOpacity(0);
        button->runAction(Sequence::create({DelayTime::create(0.4f * s), FadeIn::create(0.2f * s)}));
        addChild(button, 10);
        buttons_[side] = button;
    }
}

void BoutWindow::boutStart()
{
    if (phase_ == kQuestion) phase_ = kWaiting;
}

void BoutWindow::onEnter()
{
    Node::onEnter();
    // registered_ keeps the delegate from being added twice, and onExit() from removing one that
    // was not added.
    if (!registered_) {
        TouchDispatcher::shared().addTargetedDelegate(this, kPriority, false);
        registered_ = true;
    }
}

void BoutWindow::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    Node::onExit();
}

bool BoutWindow::touchBegan(Touch* touch)
{
    // choose() leaves kWaiting at once, so a second touch ends here and can't change the answer.
    if (phase_ != kWaiting) return false;
    for (int side = 0; side < 2; ++side) {
        if (buttons_[side] && nodeContainsTouch(*buttons_[side], *touch)) {
            choose(side);
            return true;
        }
    }
    return false;
}

void BoutWindow::choose(int side)
{
    phase_ = kCounting;
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    answer_.side = side;
    right_ = bout::countGuess(*question_, side);
    // A wrong guess keeps the defaults, kNoReward and 0.
    if (right_) {
        // The first number gets its own variable because C++ leaves the evaluation order of
        // arguments open: with two calls in one argument list, either draw could end up deciding
        // the kind.
        const uint32_t kindDraw = engine::random32();
        const bout::Reward reward = bout::drawReward(kindDraw, engine::random32());
        answer_.kind = reward.kind;
        answer_.amount = reward.amount;
    }
    const Size w = Director::shared().winSize();
    const float s = speed();
    LayerColor* shade = LayerColor::create(Color4B{0, 0, 0, 0}, w.width / 2, w.height);
    // The shade covers the half that was not chosen: for side 0 it starts at the middle and
    // darkens the right.
    shade->setPosition({side == 0 ? w.width / 2 : 0.0f, 0});
    shade->runAction(FadeTo::create(0.2f * s, 128));
    addChild(shade, 8);
    light_ = records::frameSprite("training_result_light.png");
    light_->setPosition({w.width / 2 + (side == 0 ? -240.0f : 240.0f), w.height / 2});
    addChild(light_, 9);
    Sprite* chosen = buttons_[side];
    // The fade-in may still be running; it is stopped and the opacity set to full so that the
    // chosen button can't remain half transparent.
    chosen->stopAllActions();
    chosen->setOpacity(255);
    if (SpriteFrame* frame = SpriteFrameCache::shared().spriteFrameByName("bout_answer.png")) chosen->setSpriteFrame(frame);
    chosen->runAction(EaseBackOut::create(ScaleTo::create(0.3f * s, 1.3f)));
    // Each sign stands 110 to the right of the digits' anchor in drawPercents(): -135 against
    // -245, and 335 against 225.
    const Vec2 signs[2] = {{w.width / 2 - 135, 100}, {w.width / 2 + 335, 100}};
    const char* signFrames[2] = {"bout_silver_per.png", "bout_gold_per.png"};
    for (int k = 0; k < 2; ++k) {
        Sprite* sign = records::frameSprite(signFrames[k]);
        sign->setPosition(signs[k]);
        sign->setOpacity(0);
        sign->runAction(FadeIn::create(0.2f * s));
        addChild(sign, 11);
    }
    leftDigits_ = Node::create();
    leftDigits_->setCascadeOpacityEnabled(true);
    addChild(leftDigits_, 11);
    rightDigits_ = Node::create();
    rightDigits_->setCascadeOpacityEnabled(true);
    addChild(rightDigits_, 11);
    elapsed_ = 0;
    drawPercents();
    schedule("countUp", [this](float dt) { countUp(dt); });
}

void BoutWindow::drawPercents()
{
    const Size w = Director::shared().winSize();
    leftDigits_->removeAllChildren();
    rightDigits_->removeAllChildren();
    TKSutil::addNumStr(leftDigits_, shownLeft_, "bout_silver_%c.png", {w.width / 2 - 245, 100}, 71, 1, Node::kNoTag,
                       TKSutil::kAlignRight);
    TKSutil::addNumStr(rightDigits_, shownRight_, "bout_gold_%c.png", {w.width / 2 + 225, 100}, 71, 1, Node::kNoTag,
                       TKSutil::kAlignRight);
}

void BoutWindow::countUp(float dt)
{
    if (phase_ != kCounting) {
        unschedule("countUp");
        return;
    }
    elapsed_ += dt;
    const int left = question_->leftPercent;
    const int right = question_->rightPercent;
    const float duration = kCountTime * speed();
    const float larger = static_cast<float>(std::max(left, right));
    // Both sides share one count and stop at their own percentage. With 70 and 30 at speed 1, 0.75
    // of the 1.5 seconds gives 35, shown as 35 and 30. A duration of 0 jumps straight to the end
    // instead of dividing by it.
    const int reached = duration > 0 ? static_cast<int>(std::floor(elapsed_ / duration * larger)) : std::max(left, right);
    shownLeft_ = std::min(reached, left);
    shownRight_ = std::min(reached, right);
    drawPercents();
    if (shownLeft_ < left || shownRight_ < right) return;
    unschedule("countUp");
    showResult();
}

void BoutWindow::showResult()
{
    phase_ = kShowing;
    const Size w = Director::shared().winSize();
    const float s = speed();
    SoundManager* sound = SoundManager::sharedObject();
    float wait = 1.5f * s;
    if (right_) {
        sound->playSE(SoundManager::kKirakira);
        light_->setOpacity(128);
        light_->runAction(RepeatForever::create(RotateBy::create(10, 360)));
        Node* reward = Node::create();
        reward->setCascadeOpacityEnabled(true);
        // A missing picture leaves its place empty; the amount still shows.
        if (std::string path = GDTUtil::path("bout_result_" + std::to_string(answer_.kind) + ".png"); !path.empty())
            if (Sprite* picture = Sprite::create(path)) reward->addChild(picture);
        Node* amount = Node::create();
        amount->setCascadeOpacityEnabled(true);
        TKSutil::addNumStr(amount, answer_.amount, "bout_gold_%c.png", {0, -90}, 78, 1, Node::kNoTag, TKSutil::kAlignRight);
        amount->setScale(1.1f);
        amount->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.2f, 1.2f), ScaleTo::create(0.2f, 1.1f)})));
        reward->addChild(amount);
        reward->setPosition(Vec2{w.width / 2, w.height / 2} + Vec2{-426, -220});
        reward->runAction(EaseBounceOut::create(MoveTo::create(0.5f * s, {w.width / 2, w.height / 2})));
        addChild(reward, 12);
        wait = 2.0f * s;
    } else {
        sound->playSE(SoundManager::kSuka);
    }
    // The result stays for the wait, then the window fades; endBout() runs only after the fade, so
    // the answer is reported with the window already invisible.
    runAction(Sequence::create({
        DelayTime::create(wait),
        CallFunc::create([this] { phase_ = kFading; }),
        FadeOut::create(0.5f * s),
        CallFunc::create([this] { endBout(); }),
    }));
}

void BoutWindow::endBout()
{
    if (phase_ == kEnded) return;
    phase_ = kEnded;
    // Leaving the parent can drop the last reference to the window, so this one keeps it alive
    // until the method returns.
    RefPtr<BoutWindow> hold(this);
    // Moving both out clears the window's hold on its target, which may in turn own the window.
    // The local target stays alive until the action has returned.
    Action action = std::move(action_);
    RefPtr<Ref> target = std::move(target_);
    const Answer answer = answer_;
    removeFromParent();
    if (action) action(answer);
}

/*
 * Shows the friends in a scrolling list, lets the player mark some of them and reports the choice
 * through a callback. build fills friends_, chosen_ and rows_ in step, so one index stands for the
 * same friend in all three. Touches go to the list for scrolling first; a release without a drag
 * then presses a button or toggles a row. Either button leads to finish, which shrinks the window,
 * removes it and calls back.
 */
#include "battle/BossHelpSelect.h"

#include "battle/BossPlateParts.h"
#include "engine/Array.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "engine/actions/Eases.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/Member.h"
#include "records/RecordImages.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/Medal.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"
#include "windows/TwoStateButton.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {

constexpr float kGrow = 0.3f;
constexpr float kDragDistance = 5;

Sprite* addFrame(Node* parent, const std::string& name, Vec2 at, int z = 1)
{
    Sprite* sprite = records::frameSprite(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

} // namespace

BossHelpSelect* BossHelpSelect::create(std::function<void(const std::string&)> answer)
{
    auto* window = new BossHelpSelect();
    window->autorelease();
    window->answer_ = std::move(answer);
    window->build();
    return window;
}

void BossHelpSelect::build()
{
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);
    window_ = PageParts::picture("window_base.png");
    if (!window_) window_ = Sprite::create();
    window_->setPosition({screen.width / 2, screen.height / 2});
    // Starts invisible; onEnter grows it to full size.
    window_->setScale(0);
    addChild(window_);
    const Size size = window_->contentSize();
    addFrame(window_, "battle_help_title.png", {420, 512}, 2);
    ClippingNode* clip = ClippingNode::create(Rect{0, 105, size.width, 385});
    window_->addChild(clip, 1);
    list_ = ScrollNode::create(size.width, size.height);
    clip->addChild(list_);
    cancel_ = addFrame(window_, "GDT_cancel.png", {280, 45}, 3);
    help_ = addFrame(window_, "battle_help.png", {540, 45}, 3);
    counter_ = Node::create();
    counter_->setPosition({764, 526});
    window_->addChild(counter_, 3);

    const Array* friends = records::arrayAt(GlobalConfig::sharedObject()->friends.get(), 0);
    // Entries that give no Member are skipped, so an index here need not match the position in the
    // source list.
    for (size_t i = 0; friends && i < friends->count(); ++i)
        if (Member* member = Member::load(friends->at<Array>(i))) friends_.emplace_back(member);
    chosen_.assign(friends_.size(), false);
    // Leaves 270 beyond the rows but is at least the window's height: ten friends need 1670.
    const float height = std::max(kRowHeight * static_cast<float>(friends_.size()) + 270, size.height);
    list_->setScrollSize(size.width, height);
    for (size_t n = 0; n < friends_.size(); ++n) {
        const Member& member = *friends_[n];
        TwoStateButton* row = TwoStateButton::create("battle_friendlist.png", "battle_friendlist_selected.png");
        // Positions count from the middle of the scroll area, so the first row hangs 220 below its
        // top edge. At height 1670 the rows sit at 615, 475 and so on.
        row->setPosition({440, height / 2 - 220 - kRowHeight * static_cast<float>(n)});
        row->setCascadeOpacityEnabled(true);
        list_->addChild(row, 0, static_cast<int>(n));
        // Each row appears 0.05 later than the one above it.
        PageParts::fadeIn(row, 0.05f * static_cast<float>(n));
        rows_.push_back(row);
        if (Avator* avator = member.getAvator()) {
            Medal* medal = Medal::createWithAvator(avator, true, true);
            medal->setScale(0.45f);
            medal->setPosition({68, 65});
            row->addChild(medal, 1);
            if (Weapon* weapon = avator->getWeapon()) {
                Medal* arms = Medal::createWithWeapon(weapon);
                arms->setScale(0.45f);
                arms->setPosition({187, 65});
                row->addChild(arms, 1);
            }
            bossparts::digits(row, avator->hp, "training_num_%c.png", {385, 64}, 15);
            bossparts::digits(row, avator->attack, "training_num_%c.png", {545, 64}, 15);
        }
        if (Label* name = PageParts::label(member.name, 22, {260, 26})) {
            name->setPosition({380, 98});
            row->addChild(name, 1);
        }
        // Shows the largest whole unit, rounded down: 90000 seconds are 1 day, 7200 are 2 hours
        // and 59 are 0 minutes. Negative values count as 0.
        const int seconds = std::max(0, member.lastLogin);
        const char* unit = seconds >= 86400 ? "friend_day.png" : seconds >= 3600 ? "friend_hour.png" : "friend_min.png";
        const int amount = seconds >= 86400 ? seconds / 86400 : seconds >= 3600 ? seconds / 3600 : seconds / 60;
        addFrame(row, unit, {704, 62});
        bossparts::digits(row, amount, "point_%c.png", {672, 62}, 14);
    }
    drawCounter();
}

// Gives null for an index past the last row.
Node* BossHelpSelect::row(size_t index) const { return index < rows_.size() ? rows_[index] : nullptr; }

size_t BossHelpSelect::chosenCount() const
{
    return static_cast<size_t>(std::count(chosen_.begin(), chosen_.end(), true));
}

void BossHelpSelect::drawCounter()
{
    // The digits are separate nodes, so the old ones must go before the new number is drawn.
    counter_->removeAllChildren();
    TKSutil::addNumStrWithColor(counter_, static_cast<int>(chosenCount()), "boss_num_%c.png", {0, 0}, 25, 1.0f,
                                Color3B{255, 222, 0});
}

void BossHelpSelect::onEnter()
{
    Node::onEnter();
    // Entering twice without leaving must not register the window for touches a second time.
    if (registered_) return;
    registered_ = true;
    TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
    window_->runAction(EaseOut::create(ScaleTo::create(kGrow, 1), 2));
    ready_ = true;
}

// The dispatcher must not keep a delegate that has left the scene, so the registration ends here.
void BossHelpSelect::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    Node::onExit();
}

bool BossHelpSelect::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    dragged_ = false;
    list_->touchesBegan({touch});
    // Claims every touch, wherever it lands, so that touchMoved and touchEnded follow for it.
    return true;
}

void BossHelpSelect::touchMoved(Touch* touch)
{
    // Once the finger is more than 5 away vertically the touch stays a drag, even if it returns to
    // its start.
    if (std::fabs(touch->location().y - touchStart_.y) > kDragDistance) dragged_ = true;
    list_->touchesMoved({touch});
}

void BossHelpSelect::touchEnded(Touch* touch)
{
    // The list must see the end of the touch even when the release is ignored below, or its
    // scrolling would be left open.
    list_->touchesEnded({touch});
    if (!ready_ || dragged_) return;
    // Buttons are tested before rows, so they win where a scrolled row lies behind them.
    if (nodeContainsTouch(*help_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        std::string ids;
        for (size_t i = 0; i < friends_.size(); ++i)
            if (chosen_[i]) ids += (ids.empty() ? "" : ",") + std::to_string(friends_[i]->friendId);
        finish(ids.empty() ? "-1" : ids);
        return;
    }
    if (nodeContainsTouch(*cancel_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        finish("");
        return;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (!nodeContainsTouch(*rows_[i], *touch)) continue;
        toggle(i);
        return;
    }
}

// Unmarking is possible at any time, but marking only while fewer than kMaxChosen are marked. A
// sixth choice is dropped without sound or redraw.
void BossHelpSelect::toggle(size_t index)
{
    if (chosen_[index]) {
        chosen_[index] = false;
    } else if (chosenCount() < kMaxChosen) {
        chosen_[index] = true;
    } else {
        return;
    }
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    rows_[index]->setSelected(chosen_[index]);
    drawCounter();
}

void BossHelpSelect::finish(std::string answer)
{
    // Blocks further presses while the window shrinks, so the callback runs once.
    ready_ = false;
    // Keeps the window alive until the action has run, whatever its parent does meanwhile.
    RefPtr<BossHelpSelect> self(this);
    window_->runAction(Sequence::create({EaseIn::create(ScaleTo::create(kGrow, 0), 2), CallFunc::create([self, answer] {
                                             // The callback is moved out and called after the
                                             // window has left its parent, so it can open another
                                             // window in its place.
                                             auto done = std::move(self->answer_);
                                             self->removeFromParent();
                                             if (done) done(answer);
                                         }, this)}));
}

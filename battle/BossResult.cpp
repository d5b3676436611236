/*
 * Shows the score table of a finished boss and lets the player send friend requests from it.
 * create builds the window from the score array, with one node per row in entries_; raid rows hang
 * on the window itself, ranking rows on a scrolling list. onEnter registers for touches, brings
 * the window in and later lifts the tap lock. After that, a tap on a request button posts the
 * request, and a tap outside the window runs endWindow, which fades it out and ends in close.
 */
#include "battle/BossResult.h"

#include "battle/BossPlateParts.h"
#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "net/ApiReply.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/Member.h"
#include "records/RecordImages.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <cmath>
#include <cstdio>

using namespace engine;
using namespace records;

namespace {

// The window starts this far left of its place, slides in, and leaves by the same distance to the
// right.
constexpr float kSlide = 20;
constexpr float kDragDistance = 5;

Sprite* addFrame(Node* parent, const std::string& name, Vec2 at, int z = 1)
{
    Sprite* sprite = records::frameSprite(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

// A null or empty character array, or one that doesn't load, leaves the row without a medal.
void addMedal(Node* parent, const Array* character, Vec2 at, float scale)
{
    Avator* avator = character && character->count() > 0 ? Avator::load(character) : nullptr;
    if (!avator) return;
    Medal* medal = Medal::createWithAvator(avator, true, true);
    medal->setScale(scale);
    medal->setPosition(at);
    parent->addChild(medal, 2);
}

void addName(Node* parent, const std::string& name, float size, Size area, Vec2 at)
{
    if (Label* label = PageParts::label(name, size, area)) {
        label->setPosition(at);
        parent->addChild(label, 2);
    }
}

// Whether the member number is one of the player's friends (the member arrays of "friends"[0]).
bool isFriend(int memberId)
{
    // Without a friends list nobody counts as a friend, so other players get a request button.
    const Array* friends = arrayAt(GlobalConfig::sharedObject()->friends.get(), 0);
    if (!friends) return false;
    for (size_t i = 0; i < friends->count(); ++i) {
        RefPtr<Member> member(Member::load(friends->at<Array>(i)));
        if (member && member->memberId == memberId) return true;
    }
    return false;
}

} // namespace

// The result is autoreleased, so the caller has to add it to a parent or retain it soon. build
// comes last because it reads the score and the kind.
BossResult* BossResult::create(std::function<void()> onClose, Array* score, Kind kind)
{
    auto* result = new BossResult();
    result->autorelease();
    result->onClose_ = std::move(onClose);
    // An empty array replaces a null score, so build can count rows without a check and shows an
    // empty table.
    result->score_ = score ? score : Array::create();
    result->kind_ = kind;
    result->build();
    return result;
}

void BossResult::build()
{
    // Loaded before the frames are asked for by name.
    SpriteFrameCache::shared().addSpriteFramesWithFile("event_images.plist");
    window_ = records::frameSprite("event_battle_result.png");
    window_->setCascadeOpacityEnabled(true);
    // Invisible and shifted left until onEnter fades and slides it into place.
    window_->setOpacity(0);
    window_->setPosition({-kSlide, 0});
    addChild(window_);
    const Size size = window_->contentSize();
    // Ranking rows show only between y 66 and 514 of the window.
    ClippingNode* clip = ClippingNode::create(Rect{0, 66, size.width, 448});
    window_->addChild(clip, 1);
    // Made for both kinds, but only ranking rows go into it; the touch methods leave it alone for
    // a raid.
    list_ = ScrollNode::create(size.width, size.height);
    // The window fades in: its opacity must reach the list's entries.
    clip->setCascadeOpacityEnabled(true);
    list_->setCascadeOpacityEnabled(true);
    clip->addChild(list_);
    const size_t count = score_->count();
    if (kind_ == Kind::Ranking) {
        // Must be set before the rows are added, since addRankingEntry measures from it. Four rows
        // need 180 * 4 + 192 = 912, and the window's height is the minimum.
        listHeight_ = std::max(180.0f * static_cast<float>(count) + 192, size.height);
        list_->setScrollSize(size.width, listHeight_);
        for (size_t n = 0; n < count; ++n) addRankingEntry(n, score_->at<Array>(n));
    } else {
        for (size_t n = 0; n < count; ++n) addRaidEntry(n, score_->at<Array>(n));
    }
}

void BossResult::addRaidEntry(size_t n, const Array* entry)
{
    // Even entries go left and odd ones right, two to a row: n = 5 stands at x 500 and y 420 - 120
    // * 2 = 180.
    const float x = n % 2 == 0 ? 170 : 500;
    const float y = 420 - 120 * static_cast<float>(n / 2);
    Sprite* base = addFrame(window_, "event_result_base.png", {x, y}, 2);
    base->setCascadeOpacityEnabled(true);
    entries_.push_back(base);
    Sprite* badge = addFrame(base, "event_result_no.png", {127, 75});
    badge->setCascadeOpacityEnabled(true);
    bossparts::digits(badge, static_cast<int>(n) + 1, "training_num_%c.png", {badge->contentSize().width / 2 + 7, 20}, 14);
    addName(base, textAt(entry, 2), 20, {400, 40}, {350, 56});
    bossparts::digits(base, intAt(entry, 1), "training_num_%c.png", {230, 17}, 10, 0.7f);
    bossparts::digits(base, intAt(entry, 4), "training_num_%c.png", {230, 39}, 10, 0.7f);
    addMedal(base, arrayAt(entry, 0), {53, 51}, 0.4f);
    const int memberId = intAt(entry, 3);
    // The player's own row and friends' rows get a badge; only the remaining players get a request
    // button.
    if (memberId == static_cast<int>(GlobalConfig::sharedObject()->friendId)) {
        addFrame(base, "ranking_member_player.png", {200, 85})->setScale(0.75f);
    } else if (isFriend(memberId)) {
        addFrame(base, "ranking_member_friend.png", {200, 85})->setScale(0.75f);
    } else {
        Sprite* request = addFrame(base, "event_friend_request.png", {215, 85}, 3);
        request->setScale(0.7f);
        // touchEnded finds the button by this tag and reads the member number from the tag of the
        // row, so both must be set together.
        request->setTag(kRequestTag);
        base->setTag(memberId);
    }
}

void BossResult::addRankingEntry(size_t n, const Array* entry)
{
    // The list starts with its middle at the screen's: the first entry then stands at 420.
    const float top = listHeight_ / 2 - 220;
    // At a list height of 912, top is 456 - 220 = 236, and four rows stand at 236, 56, -124 and
    // -304.
    Sprite* base = addFrame(list_, "event_together_result.png", {355, top - 180 * static_cast<float>(n)}, 1);
    base->setCascadeOpacityEnabled(true);
    entries_.push_back(base);
    addMedal(base, arrayAt(entry, 4), {88, 88}, 0.65f);
    addName(base, textAt(entry, 3), 20, {400, 40}, {385, 93});
    bossparts::digits(base, intAt(entry, 0), "training_num_%c.png", {410, 27}, 14);
    char share[32];
    double percent = numberAt(entry, 1);
    // NaN or infinity would print as a word, so it is shown as zero; 12.5 prints as 12.50%.
    if (!std::isfinite(percent)) percent = 0;
    std::snprintf(share, sizeof share, "%.2f%%", percent);
    if (Label* label = PageParts::label(share, 26, {100, 20}, TextHAlignment::Right)) {
        label->setPosition({240, 30});
        base->addChild(label, 2);
    }
    const int reward = intAt(entry, 2);
    // A negative reward shows a text instead of a number; zero is still drawn as a digit.
    if (reward < 0) {
        addName(base, "未受取", 22, {120, 30}, {435, 71});
    } else {
        bossparts::digits(base, reward, "training_num_%c.png", {455, 67}, 14);
    }
    // Ranking rows carry a badge but never a request button, so a tap on them does nothing.
    addFrame(base, boolAt(entry, 5) ? "ranking_member_player.png" : "ranking_member_friend.png", {240, 140});
}

void BossResult::onEnter()
{
    Node::onEnter();
    // Keeps a repeated entry from adding the delegate twice.
    if (registered_) return;
    registered_ = true;
    TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
    window_->runAction(Spawn::create({FadeIn::create(0.2f), MoveBy::create(0.3f, {kSlide, 0})}));
    // The half second outlasts the 0.3 second slide, so an early tap can't close a window that is
    // still moving.
    scheduleOnce("unlock", [this](float) { locked_ = false; }, kTapLock);
}

void BossResult::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    Node::onExit();
}

bool BossResult::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    dragged_ = false;
    if (kind_ == Kind::Ranking) list_->touchesBegan({touch});
    // Claims touches outside the window too, since those close it.
    return true;
}

void BossResult::touchMoved(Touch* touch)
{
    // Any vertical drag beyond 5 spoils the tap, in the raid layout as well, though nothing
    // scrolls there.
    if (std::fabs(touch->location().y - touchStart_.y) > kDragDistance) dragged_ = true;
    if (kind_ == Kind::Ranking) list_->touchesMoved({touch});
}

void BossResult::touchEnded(Touch* touch)
{
    // Passed on before the checks, so the list can finish its scroll even while taps are locked.
    if (kind_ == Kind::Ranking) list_->touchesEnded({touch});
    if (locked_ || closing_ || dragged_) return;
    for (Node* entry : entries_) {
        Node* request = entry->childByTag(kRequestTag);
        if (!request || !nodeContainsTouch(*request, *touch)) continue;
        const int memberId = entry->tag();
        // The button goes before the request is sent, so a second tap can't send it twice. It
        // isn't put back if the request fails.
        request->removeFromParent();
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        sendFriendRequest(memberId);
        return;
    }
    // Reached when no button was hit; a tap elsewhere inside the window has no effect.
    if (!nodeContainsTouch(*window_, *touch)) endWindow();
}

void BossResult::sendFriendRequest(int memberId)
{
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "friendMaster");
    request->setInt("memberId", memberId);
    request->setString("status", "friendRequest");
    // Keeps the window alive until the reply, even if it is closed meanwhile.
    RefPtr<BossResult> self(this);
    postCommand(this, request.get(), [self](ApiReply& reply) {
        if (!reply.ok()) {
            GDTAlert::show("エラー", reply.message, "", "ＯＫ", self.get(), [](Ref*) { ErrorRestart::run(); });
            return;
        }
        // The player's data is updated first; a message is shown only if the reply has one as a
        // string.
        GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
        if (auto it = reply.doc.FindMember("message"); it != reply.doc.MemberEnd() && it->value.IsString())
            GDTAlert::show("確認", it->value.GetString(), "", "ＯＫ", self.get(), nullptr);
    });
}

void BossResult::endWindow()
{
    // Guards against a second tap during the fade, which would queue close again.
    if (closing_) return;
    closing_ = true;
    window_->runAction(Sequence::create({Spawn::create({FadeOut::create(0.3f), MoveBy::create(0.3f, {kSlide, 0})}),
                                         CallFunc::create([this] { close(); }, this)}));
}

void BossResult::close()
{
    // Holds the window while it leaves its parent, so the callback runs afterwards with the object
    // still valid.
    RefPtr<BossResult> self(this);
    std::function<void()> onClose = std::move(onClose_);
    removeFromParent();
    if (onClose) onClose();
}

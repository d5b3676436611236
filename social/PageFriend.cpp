/*
 * Shows four friend lists one at a time and sends the player's friend commands to the server.
 * build posts a first friendMaster command; its reply reaches friendResult, which stores the data
 * in GlobalConfig and has loadFriend redraw the list named by listShown_. A tap on a row's button
 * goes out through send and post and comes back the same way, so the rows change with the reply,
 * not at the tap. ready_ is false from post until the reply, which blocks tapped meanwhile.
 * members_ and the rows in list_ share one order, and tapped depends on it.
 */
#include "social/PageFriend.h"

#include "engine/Array.h"
#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/MoveActions.h"
#include "engine/actions/SequenceActions.h"
#include "net/ApiReply.h"
#include "records/Avator.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

namespace {
constexpr int kPageHome = 500;

// The member arrays of list k; none when the server sent fewer lists.
Array* listOf(int k)
{
    Array* friends = GlobalConfig::sharedObject()->friends.get();
    // The sign is tested before the cast, as -1, the value listShown_ has for no list, would turn
    // into a huge index.
    return friends && k >= 0 ? friends->at<Array>(static_cast<size_t>(k)) : nullptr;
}
} // namespace

PageFriend* PageFriend::create()
{
    auto* page = new PageFriend();
    page->autorelease();
    page->build();
    return page;
}

// Takes the largest unit that fits and drops the remainder: 90000 gives 1 day, 7199 gives 1 hour
// and 59 gives 0 minutes. A negative age counts as 0 minutes.
std::pair<int, std::string> PageFriend::loginAge(int seconds)
{
    seconds = std::max(seconds, 0);
    if (seconds >= 86400) return {seconds / 86400, "friend_day.png"};
    if (seconds >= 3600) return {seconds / 3600, "friend_hour.png"};
    return {seconds / 60, "friend_min.png"};
}

void PageFriend::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("friend_images.plist");
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "friend_base.jpg");
    // The top 135 units lie outside the clip, so rows scrolled up there are cut off below the
    // title. The title and the buttons are added to the page itself and are not clipped.
    auto* clip = ClippingNode::create(Rect{0, 0, screen.width, screen.height - 135});
    clip->setCascadeOpacityEnabled(true);
    addChild(clip);
    list_ = ScrollNode::create(screen.width, screen.height, 1);
    list_->setCascadeOpacityEnabled(true);
    clip->addChild(list_);

    auto button = [&](const char* name, float y) { return PageParts::addFrame(this, name, {screen.width - 64, y}); };
    home_ = button("GDT_select_home.png", 510);
    friendsButton_ = button("friend_list_button.png", 400);
    sentButton_ = button("friend_request_button.png", 300);
    receivedButton_ = button("friend_notifi_button.png", 200);
    searchButton_ = button("friend_search_button.png", 100);

    ready_ = false;
    // Nothing is drawn yet: friendResult reads this value when the first reply arrives and draws
    // that list.
    listShown_ = kFriends;
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "friendMaster");
    post(command.get());
}

// Swaps the title, reads list k from GlobalConfig into members_ and adds one row per member.
// Asking for the list already in listShown_ does nothing, so a caller that needs a redraw sets
// listShown_ to -1 first, as friendResult and idSearch do.
void PageFriend::loadFriend(int k)
{
    if (k == listShown_) return;
    Node* oldTitle = childByTag(kTitleTag);
    // A title still sliding in blocks the switch, so quick taps can't pile up titles in motion.
    if (oldTitle && oldTitle->numberOfRunningActions() > 0) return;
    listShown_ = k;
    if (oldTitle) {
        // The leaving title gives up its tag, so childByTag(kTitleTag) finds the new one from here
        // on. It fades for 0.2 seconds and then removes itself.
        oldTitle->setTag(-1);
        oldTitle->runAction(Sequence::create({Spawn::create({MoveTo::create(0.2f, {466, 545}), FadeOut::create(0.2f)}),
                                              CallFuncN::create([](Node* node) { node->removeFromParent(); })}));
    }
    const char* titleName = k == kSent ? "friend_title_request.png" : k == kReceived ? "friend_title_accept.png"
                                                                                      : "friend_title_friend.png";
    Sprite* title = PageParts::frame(titleName);
    title->setCascadeOpacityEnabled(true);
    title->setPosition({396, 545});
    title->setOpacity(0);
    addChild(title, 1, kTitleTag);
    title->runAction(Spawn::create({MoveTo::create(0.3f, {426, 545}), FadeIn::create(0.3f)}));

    members_.clear();
    if (Array* entries = listOf(k)) {
        for (const auto& entry : *entries) members_.emplace_back(Member::load(dynamic_cast<Array*>(entry.get())));
    }
    if (k == kFriends) {
        TKSutil::addNumStrWithColor(title, static_cast<int>(members_.size()), "point_%c.png", {690, 39}, 11, 1, Color3B::black());
        TKSutil::addNumStrWithColor(title, kMaxFriends, "point_%c.png", {740, 39}, 11, 1, Color3B::black());
    }
    // 130 is also the row step in addRow, and 135 the band that build leaves out of the clip;
    // change them together.
    PageParts::resetList(list_, members_.size(), 130, 135);
    for (size_t n = 0; n < members_.size(); ++n) addRow(n, *members_[n]);
}

// Draws row n for the list in listShown_, which loadFriend has set by then. The row sits 195 + 130
// * n below the top of the screen, so row 2 is at 455.
void PageFriend::addRow(size_t n, Member& member)
{
    const Size screen = Director::shared().visibleSize();
    const float step = static_cast<float>(n);
    Sprite* row = PageParts::addRow(list_, "friend_listbase.png", {screen.width / 2 - 55, screen.height - 195 - 130 * step},
                                    member.friendId, 0.05f * step);
    // Without an avator the medals, hp and attack are left out and the rest of the row is still
    // drawn; without a weapon just the second medal is missing.
    if (Avator* avator = member.getAvator()) {
        if (Medal* medal = Medal::createWithAvator(avator, true, true)) {
            medal->setPosition({63, 60});
            medal->setScale(0.45f);
            row->addChild(medal);
        }
        if (Weapon* weapon = avator->getWeapon()) {
            if (Medal* medal = Medal::createWithWeapon(weapon)) {
                medal->setPosition({182, 60});
                medal->setScale(0.45f);
                row->addChild(medal);
            }
        }
        TKSutil::addNumStr(row, avator->hp, "training_num_%c.png", {380, 58}, 15, 1, 0, TKSutil::kAlignRight);
        TKSutil::addNumStr(row, avator->attack, "training_num_%c.png", {540, 58}, 15, 1, 0, TKSutil::kAlignRight);
    }
    PageParts::addFrame(row, "friend_organization.png", {270, 20});
    TKSutil::addNumStrWithColor(row, member.organization, "training_num_%c.png", {380, 20}, 15, 1, Color3B::black());
    // Black like every text on the rows' paper.
    if (Label* name = PageParts::label(member.name, 22, {260, 26})) {
        name->setPosition({380, 98});
        row->addChild(name);
    }
    auto action = [&](const char* frameName, float x, int tag) { PageParts::addFrame(row, frameName, {x, 59}, tag); };
    // The tag decides what tapped sends, so each list gets the buttons that tapped looks for in
    // it. Search results take the default case.
    switch (listShown_) {
    case kFriends: action("friend_release.png", 680, kReleaseTag); break;
    case kSent: action("friend_cancel.png", 680, kCancelTag); break;
    case kReceived:
        action("friend_accept.png", 625, kAcceptTag);
        action("friend_reject.png", 726, kRejectTag);
        break;
    default: action("friend_request.png", 680, kRequestTag); break;
    }
    const auto [age, unit] = loginAge(member.lastLogin);
    PageParts::addFrame(row, unit, {742, 95});
    TKSutil::addNumStr(row, age, "point_%c.png", {710, 95}, 14, 1.1f, 0, TKSutil::kAlignRight);
}

void PageFriend::tapped(Touch* touch)
{
    // Blocks the whole page, home included, while a request is out.
    if (!ready_) return;
    auto* sound = SoundManager::sharedObject();
    if (hits(home_, touch)) {
        sound->playSE(SoundManager::kDialogCancel);
        PageLinks::switchTo(kPageHome);
        return;
    }
    const std::pair<Sprite*, int> lists[] = {{friendsButton_, kFriends}, {receivedButton_, kReceived}, {sentButton_, kSent}};
    for (const auto& [button, k] : lists) {
        if (!hits(button, touch)) continue;
        sound->playSE(SoundManager::kSelect);
        loadFriend(k);
        return;
    }
    if (hits(searchButton_, touch)) {
        sound->playSE(SoundManager::kSelect);
        // Set before the dialog opens, so that friendResult draws the reply to a search as the
        // search list.
        listShown_ = kSearch;
        const std::string message = "あなたのフレンドコード:" + std::to_string(GlobalConfig::sharedObject()->friendId);
        GDTAlert::showWithInput(kSearchTitle, message, "キャンセル", "検索", "タップして入力", "", this,
                                [this](Ref* result) { idSearch(result); });
        return;
    }
    const auto& rows = list_->children();
    // Row n is paired with members_[n] by position, not by tag, so list_ must hold nothing but
    // rows, in the order of members_.
    for (size_t n = 0; n < rows.size() && n < members_.size(); ++n) {
        Node* row = rows[n];
        const Member& member = *members_[n];
        // Stays null when no button of this row was hit. Rejecting, cancelling and releasing all
        // send friendDelete.
        const char* status = nullptr;
        if (listShown_ == kReceived && hits(row->childByTag(kAcceptTag), touch)) status = "friendAccept";
        else if (listShown_ == kReceived && hits(row->childByTag(kRejectTag), touch)) status = "friendDelete";
        else if (listShown_ == kSearch && hits(row->childByTag(kRequestTag), touch)) status = "friendRequest";
        else if ((listShown_ == kFriends || listShown_ == kSent) &&
                 (hits(row->childByTag(kReleaseTag), touch) || hits(row->childByTag(kCancelTag), touch)))
            status = "friendDelete";
        if (!status) continue;
        sound->playSE(SoundManager::kSelect);
        // A search result is named to the server by its memberId, an existing friend or request by
        // its friendId.
        const bool request = listShown_ == kSearch;
        send(status, request ? "memberId" : "friendId", request ? member.memberId : member.friendId);
        return;
    }
}

void PageFriend::send(const std::string& status, const char* key, int value)
{
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "friendMaster");
    command->setString("status", status);
    command->setInt(key, value);
    post(command.get());
}

void PageFriend::sendSearch(const std::string& code)
{
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "friendMaster");
    command->setString("status", "friendSearch");
    // The code travels as text, so leading zeros survive.
    command->setString("id", code);
    post(command.get());
}

// Every command of the page goes out here, so ready_ is cleared in one place and friendResult
// handles each reply.
void PageFriend::post(Dictionary* command)
{
    ready_ = false;
    postCommand(this, command, [this](ApiReply& reply) { friendResult(reply); });
}

// Result 1 with text in field1 starts a search. Any other result, or an object that is no
// Dictionary, shows the search list as GlobalConfig last received it.
void PageFriend::idSearch(Ref* result)
{
    auto* answer = dynamic_cast<Dictionary*>(result);
    if (answer && answer->getInt("result") == 1) {
        const std::string code = answer->getString("field1");
        if (!code.empty()) sendSearch(code);
        return;
    }
    // tapped has already set listShown_ to kSearch, so without this reset loadFriend would return
    // at once.
    listShown_ = -1;
    loadFriend(kSearch);
}

// A Failed reply leaves ready_ false, so taps stay blocked after the error. A refused one frees
// the page again and keeps the rows as they were. On success the data is stored first, because
// loadFriend and updateBadge read it from GlobalConfig.
void PageFriend::friendResult(ApiReply& reply)
{
    if (reply.kind == ApiReply::Kind::Failed) {
        ErrorRestart::showError(reply.message);
        return;
    }
    ready_ = true;
    if (!reply.ok()) {
        ErrorRestart::showError(reply.message);
        return;
    }
    GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
    const int k = listShown_;
    // Makes loadFriend draw the same list anew instead of taking it for already shown.
    listShown_ = -1;
    loadFriend(k);
    updateBadge();
    auto message = reply.doc.FindMember("message");
    if (message != reply.doc.MemberEnd() && message->value.IsString())
        GDTAlert::show("確認", message->value.GetString(), "", "ＯＫ", this, nullptr);
}

// With two lists or fewer there is no entry at kReceived, index 2, and the badge is left as it is.
// Otherwise the old badge goes first, so zero requests leave none and a new count isn't drawn over
// the old one. 120 requests show as 99.
void PageFriend::updateBadge()
{
    Array* friends = GlobalConfig::sharedObject()->friends.get();
    if (!friends || friends->count() <= 2) return;
    removeChildByTag(kBadgeTag);
    Array* received = listOf(kReceived);
    const int count = received ? static_cast<int>(received->count()) : 0;
    if (count <= 0) return;
    const Size screen = Director::shared().visibleSize();
    Sprite* badge = PageParts::frame("GDT_menu_badge.png");
    badge->setCascadeOpacityEnabled(true);
    badge->setPosition({screen.width - 120, 230});
    TKSutil::addNumStr(badge, std::min(count, 99), "point_%c.png", {24, 29}, 13, 1, 0, TKSutil::kAlignRight);
    addChild(badge, 2, kBadgeTag);
}

void PageFriend::errorRestart()
{
    ErrorRestart::run();
}

void PageFriend::onExit()
{
    members_.clear();
    ListPage::onExit();
}

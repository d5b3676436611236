/*
 * Shows the running events as a scrolling column of banners with buttons for bosses, rewards and
 * ranking, plus a talk button. Work starts when the page change is complete: touches are taken,
 * the reload notification is observed and the party is checked before the list is requested. The
 * reply fills events_ and builds the banners, whose tags are indexes into events_; the tap code
 * uses them to find the event again. Opening a boss window sets busy_, which blocks taps until the
 * next list reply clears it, so the window's reload notification is what frees the page.
 */
#include "social/PageEvent.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/Actions.h"
#include "net/ApiReply.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "records/Item.h"
#include "script/util/TKSutil.h"
#include "social/FailureText.h"
#include "social/PageRanking.h"
#include "social/PageRewardList.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {
constexpr int kPageHome = 500;
constexpr int kPageQuestMap = 700;
constexpr int kPageFormation = 1100;
constexpr const char* kCounting = "集計中";
constexpr const char* kOutdated = "更新されたデータがあります\n新しいデータをダウンロードをします";

// A leader is a positive number in the first place of the main party's array. A negative mainParty
// is raised to 0 before the cast, as it would otherwise become a huge index.
bool hasLeader()
{
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    const Array* party = config.party ? records::arrayAt(config.party.get(), static_cast<size_t>(std::max(config.mainParty, 0))) : nullptr;
    return records::intAt(party, 0) > 0;
}

// A right-aligned number of the event page's digit pictures.
void number(Node* banner, int value, const char* format, Vec2 at, int width)
{
    TKSutil::addNumStr(banner, value, format, at, width, 1, 0, TKSutil::kAlignRight);
}

// Stands in for the rank digits while an event has no rank of 1 or more. The tag lets the text be
// found among the banner's children.
void counting(Node* banner, Vec2 at)
{
    if (Label* label = PageParts::label(kCounting, 22, {200, 30})) {
        label->setColor(Color3B::white());
        label->setPosition(at);
        banner->addChild(label, 1, PageEvent::kRankTextTag);
    }
}

// One cycle waits, swells to `scale` within `grow` seconds and falls back to full size with a
// bounce in 0.7 seconds. With a wait of 1 and a growth of 0.1 it repeats every 1.8 seconds.
void pulse(Node* node, float wait, float scale, float grow)
{
    node->runAction(RepeatForever::create(Sequence::create(
        {DelayTime::create(wait), ScaleTo::create(grow, scale), EaseBounceOut::create(ScaleTo::create(0.7f, 1))})));
}

// An id of 0 or less stands for no coin and is not looked up. A known item with a count of 0 is
// not owned either.
bool ownsCoin(int coinItem)
{
    if (coinItem <= 0) return false;
    Item* item = GlobalConfig::sharedObject()->findItemById(coinItem);
    return item && item->count >= 1;
}
} // namespace

PageEvent* PageEvent::create()
{
    auto* page = new PageEvent();
    page->autorelease();
    page->build();
    return page;
}

void PageEvent::build()
{
    // Touches are left off when the page enters; pageChangeComplete takes them.
    touchesAtEnter_ = false;
    SpriteFrameCache::shared().addSpriteFramesWithFile("event_images.plist");
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "base_title.png");
    list_ = ScrollNode::create(screen.width, screen.height, 1);
    list_->setCascadeOpacityEnabled(true);
    addChild(list_);
    home_ = PageParts::addFrame(this, "GDT_select_home.png", {screen.width - 64, 510});
    talkButton_ = PageParts::addFrame(this, "event_talk.png", {screen.width - 64, 300});
    // The button stays hidden until takeTalk has found at least one key. The "new" mark is its
    // child, so it is hidden along with it, and bobs 20 up and down without end.
    talkButton_->setVisible(false);
    Sprite* mark = PageParts::addFrame(talkButton_, "event_talk_new.png", {45, 110}, kNewMarkTag);
    mark->setVisible(false);
    mark->runAction(RepeatForever::create(Sequence::create({EaseOut::create(MoveTo::create(0.4f, {45, 130}), 2),
                                                            EaseIn::create(MoveTo::create(0.4f, {45, 110}), 2)})));
    savedPosition_ = 0;
}

void PageEvent::pageChangeComplete()
{
    takeTouches();
    NotificationCenter::shared().addObserver(this, [this](Ref*) { loadEventList(); }, kReloadNotification);
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    // A missing or empty party list leads to a restart, while a main party without a leader leads
    // to the formation page after a dialog. In both cases no event list is requested.
    if (!config.party || config.party->count() == 0) {
        ErrorRestart::run();
        return;
    }
    if (hasLeader()) {
        loadEventList();
        return;
    }
    GDTAlert::show("確認", "編成でメインパーティのリーダーを設定してね！", "", "OK", this,
                   [](Ref*) { PageLinks::switchTo(kPageFormation); });
}

void PageEvent::loadEventList()
{
    // The banners go before the request is sent, because their tags point into events_, which the
    // reply will replace. Until then there is no old banner to tap.
    list_->removeAllChildren();
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "listEvent");
    postCommand(this, command.get(), [this](ApiReply& reply) { listResult(reply); });
}

void PageEvent::listResult(ApiReply& reply)
{
    // Cleared before the early returns, so a failed or refused reply unlocks the page too.
    busy_ = false;
    // A failed request ends in a restart, but any other reply that is not ok only leads back to
    // the home page, with the text failureText picks from it.
    if (reply.kind == ApiReply::Kind::Failed) {
        GDTAlert::show("エラー", reply.message, "", "OK", this, [](Ref*) { ErrorRestart::run(); });
        return;
    }
    if (!reply.ok()) {
        GDTAlert::show("エラー", failureText(reply), "", "OK", this, [](Ref*) { PageLinks::switchTo(kPageHome); });
        return;
    }
    const Size screen = Director::shared().visibleSize();
    // The banners are added while the list is transparent, and the fade at the end shows them
    // together. If a file is missing the fade is not reached and the list stays unseen behind the
    // dialog.
    list_->setOpacity(0);
    events_.clear();
    RefPtr<Array> entries(reply.list("event"));
    // The upper edge of the next banner, starting 60 below the top of the screen. addBanner lowers
    // it by each banner's height and adds the same height to total.
    float top = std::trunc(screen.height - 60);
    float total = 0;
    bool present = true;
    std::vector<std::pair<int, size_t>> rankingValues;
    for (size_t i = 0; entries && i < entries->count(); ++i) {
        auto* entry = entries->at<Array>(i);
        // The identifier names local files; anything but a plain name is no event of ours.
        if (!entry || !PageParts::isPlainName(records::textAt(entry, 0))) continue;
        RefPtr<EventDat> event(EventDat::create(entry));
        GlobalConfig::sharedObject()->setEventDat(entry);
        events_.push_back(event);
        // Once a file is missing, later events are still recorded in events_ and in the
        // configuration, but get no banner.
        if (!present) continue;
        // The index in events_ and not i, since skipped entries make the two differ: if entry 0 is
        // skipped, entry 1 gets index 0.
        const size_t n = events_.size() - 1;
        if (!addBanner(n, top, total)) {
            present = false;
            continue;
        }
        if (event->type == "ranking") rankingValues.emplace_back(event->rankingValue, n);
        // The banner picture alone is not enough; the quest map file must be there as well, or the
        // whole set counts as outdated.
        present = !GDTUtil::path(event->questMapFileName()).empty();
    }
    // Badges are added after the loop, because each depends on the values of all ranking events
    // and needs its banner to be in the list.
    addBadges(rankingValues);
    // Two banners of 300 give 600 + 140 = 740, but the scroll area is never lower than the screen.
    listHeight_ = std::max(total + 140, screen.height);
    list_->setScrollSize(screen.width, listHeight_);
    // Returns to where the list stood when a boss list was opened; at first this is the 0 set in
    // build.
    list_->setPosition({list_->position().x, savedPosition_});
    if (!present) {
        // The set that let these files go missing must be fetched again on the next start.
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->catalogVersion = 0;
        config->saveObject();
        GDTAlert::show("確認", kOutdated, "", "OK", this, [](Ref*) { ErrorRestart::run(); });
        return;
    }
    list_->runAction(FadeIn::create(0.3f));
    if (auto talk = reply.doc.FindMember("talk"); talk != reply.doc.MemberEnd()) takeTalk(talk->value);
}

bool PageEvent::addBanner(size_t n, float& top, float& total)
{
    const EventDat& event = *events_[n];
    Sprite* banner = PageParts::downloaded(event.bannerFileName());
    // Returns before top and total are changed, so a missing picture leaves no gap in the layout.
    if (!banner) return false;
    const Size screen = Director::shared().visibleSize();
    GlobalConfig& config = *GlobalConfig::sharedObject();
    const bool raid = event.type == "raid";
    // Only the first banner chooses the hint for the page, for example "eventraid" if a raid comes
    // first.
    if (n == 0) config.tutorial("event" + event.type, false);
    const float height = banner->contentSize().height;
    // The position is the banner's centre, half its height below the upper edge. With top at 580
    // and a height of 300 the centre is 430 and the next banner starts at 280.
    banner->setPosition({screen.width / 2 - 60, std::trunc(top - height / 2)});
    top -= height;
    total += height;
    banner->setCascadeOpacityEnabled(true);
    list_->addChild(banner, 0, static_cast<int>(n));

    PageParts::addFrame(banner, "GDT_ranking.png", {350, 47}, kRankingTag);
    PageParts::addFrame(banner, "GDT_treasurelist.png", {550, 47}, kRewardTag);
    // A closed event has no boss button, while its ranking and reward buttons remain.
    if (!event.closed) {
        const bool glow = event.newBossCount >= 1;
        Sprite* bosses = PageParts::addFrame(banner, glow ? "GDT_bosslist_glow.png" : "GDT_bosslist.png", {746, 52}, kBossListTag);
        if (glow) {
            pulse(bosses, 1, 1.2f, 0.1f);
            config.tutorial(raid ? "eventraid_boss" : "eventranking_boss", false);
        }
    }
    // Any type but "raid" uses the ranking hints here. The digits further down are stricter: they
    // are drawn for "raid" and "ranking" only.
    const std::string prefix = raid ? "eventraid" : "eventranking";
    if (event.points > 0) config.tutorial(prefix + "_point", false);
    if (ownsCoin(event.coinItem)) config.tutorial(prefix + "_coin", false);
    if (raid) {
        number(banner, event.bossNumber, "boss_num_%c.png", {440, 360}, 25);
        number(banner, event.points, "training_num_%c.png", {270, 296}, 16);
        if (event.rank < 1) counting(banner, {500, 296});
        else number(banner, event.rank, "training_num_%c.png", {475, 296}, 16);
    } else if (event.type == "ranking") {
        number(banner, event.rankingValue, "training_num_%c.png", {400, 305}, 16);
        number(banner, event.points, "training_num_%c.png", {400, 267}, 16);
        if (event.rank < 1) counting(banner, {195, 267});
        else number(banner, event.rank, "training_num_%c.png", {195, 267}, 16);
    }
    return true;
}

void PageEvent::addBadges(const std::vector<std::pair<int, size_t>>& rankingValues)
{
    for (const auto& [value, n] : rankingValues) {
        // Equal values share a number: one more than the events strictly above.
        const int badge = 1 + static_cast<int>(std::count_if(rankingValues.begin(), rankingValues.end(),
                                                             [v = value](const auto& other) { return other.first > v; }));
        // Only badges 1 to 4 are shown. The values 30, 20, 20 and 10 give 1, 2, 2 and 4, so a tie
        // also uses up the number after it. Events that share the highest value all get badge 1
        // and all pulse.
        if (badge >= 5) continue;
        Node* banner = list_->childByTag(static_cast<int>(n));
        if (!banner) continue;
        Sprite* mark = PageParts::addFrame(banner, "GDT_event_together_" + std::to_string(badge) + ".png", {477, 310}, kBadgeTag, 2);
        if (badge == 1) pulse(mark, 0.7f, 1.3f, 0.1f);
    }
}

void PageEvent::takeTalk(const rapidjson::Value& talk)
{
    if (!talk.IsObject()) return;
    talkKeys_.clear();
    talkPictures_.clear();
    for (const auto& key : talk.GetObject()) {
        // The two vectors run in parallel, so a key whose value is not an array still adds an
        // empty list of pictures. Otherwise later keys would be paired with the wrong ones.
        std::vector<std::string> pictures;
        if (key.value.IsArray()) {
            for (const auto& p : key.value.GetArray())
                if (p.IsString()) pictures.emplace_back(p.GetString());
        }
        talkKeys_.emplace_back(key.name.GetString(), key.name.GetStringLength());
        talkPictures_.push_back(std::move(pictures));
    }
    if (talkKeys_.empty()) return;
    talkButton_->setVisible(true);
    const Dictionary& seen = *GlobalConfig::sharedObject()->tutorialFlg;
    // A single key not yet in tutorialFlg is enough to show the "new" mark.
    const bool unseen = std::any_of(talkKeys_.begin(), talkKeys_.end(), [&](const std::string& k) { return !seen.has(k); });
    talkButton_->childByTag(kNewMarkTag)->setVisible(unseen);
}

void PageEvent::tapped(Touch* touch)
{
    if (busy_) return;
    if (hits(home_, touch)) {
        PageLinks::switchTo(kPageHome);
        return;
    }
    // Visibility is tested too, so that a touch where the hidden button lies goes on to the
    // banners.
    if (talkButton_->isVisible() && hits(talkButton_, touch)) {
        // Every key is handed over with its pictures, seen or not, and the mark is then hidden
        // without asking the flags again.
        for (size_t k = 0; k < talkKeys_.size(); ++k) GlobalConfig::sharedObject()->talk(talkKeys_[k], talkPictures_[k]);
        talkButton_->childByTag(kNewMarkTag)->setVisible(false);
        return;
    }
    for (Node* banner : list_->children()) {
        // The tag must be a valid index into events_. Its sign is tested before the cast, which
        // would turn -1 into a huge number.
        if (banner->tag() >= 0 && static_cast<size_t>(banner->tag()) < events_.size() && hits(banner, touch)) {
            tappedBanner(banner, touch);
            return;
        }
    }
}

void PageEvent::tappedBanner(Node* banner, Touch* touch)
{
    // An own reference keeps the event alive here even if events_ is cleared meanwhile.
    RefPtr<EventDat> event = events_[static_cast<size_t>(banner->tag())];
    auto* sound = SoundManager::sharedObject();
    // The buttons lie on the banner, so they are tested before the banner itself. What is left of
    // its area opens the quest map, and only while the event is not closed.
    if (hits(banner->childByTag(kBossListTag), touch)) {
        sound->playSE(SoundManager::kSelect);
        // Kept before the window opens, since the reload that follows its closing rebuilds the
        // list and listResult puts this position back.
        savedPosition_ = list_->position().y;
        openBossList(*event);
    } else if (hits(banner->childByTag(kRewardTag), touch)) {
        sound->playSE(SoundManager::kSelect);
        addChild(PageRewardList::create(event.get()), kWindowZ);
    } else if (hits(banner->childByTag(kRankingTag), touch)) {
        sound->playSE(SoundManager::kSelect);
        addChild(PageRanking::create(event.get()), kWindowZ);
    } else if (!event->closed) {
        sound->playSE(SoundManager::kSelect);
        RefPtr<Dictionary> params(Dictionary::create());
        params->setString("target", event->eventId);
        PageLinks::switchTo(kPageQuestMap, params.get());
    }
}

void PageEvent::openBossList(const EventDat& event)
{
    // Types other than "raid" and "ranking" have no boss list page; the 0 ends the method.
    const int number = event.type == "raid" ? kPageBossList : event.type == "ranking" ? kPageTogetherBoss : 0;
    if (!number) return;
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("eventId", event.eventId);
    // A build without the boss lists opens nothing and the page stays as it was.
    Node* window = PageLinks::makePage(number, params.get());
    if (!window) return;
    // Set only once a window exists. listResult alone clears it, so setting it without a window to
    // ask for the reload would leave the page deaf to taps.
    busy_ = true;
    addChild(window, kWindowZ);
}

void PageEvent::onExit()
{
    // With events_ empty, the index test in tapped lets no remaining banner through.
    events_.clear();
    ListPage::onExit();
}

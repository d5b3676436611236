/*
 * Asks the server for the quests as soon as the page is built, then shows one of the two returned
 * lists as rows with text, reward and progress bar. The reply fills normal_ and daily_, and mode_
 * picks which of them loadQuestList() draws. Taps do nothing until the reply sets ready_. A flip
 * parks mode_ at kSwitching until its animation ends, and onExit() lets the lists go.
 */
#include "social/PageQuest.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/Actions.h"
#include "net/ApiReply.h"
#include "script/util/TKSutil.h"
#include "social/BoxPage.h"
#include "social/FailureText.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ErrorRestart.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <cstdio>

using namespace engine;

namespace {
constexpr int kPageHome = 500;
constexpr float kRowHeight = 105;

// Replaces `into` with the quests under `key`. The old content goes first, so a missing key or a
// value of another type leaves an empty list, not a stale one.
void readQuests(const rapidjson::Value& quest, const char* key, std::vector<RefPtr<Quest>>& into)
{
    into.clear();
    if (!quest.IsObject()) return;
    auto list = quest.FindMember(key);
    if (list == quest.MemberEnd() || !list->value.IsArray()) return;
    RefPtr<Array> entries(TKSutil::json2array(list->value));
    for (const auto& entry : *entries) into.emplace_back(Quest::load(dynamic_cast<Array*>(entry.get())));
}

void showFailure(Node* owner, const std::string& message)
{
    GDTAlert::show("エラー", message, "", "ＯＫ", owner, [](Ref*) { ErrorRestart::run(); });
}
} // namespace

PageQuest* PageQuest::create()
{
    auto* page = new PageQuest();
    page->autorelease();
    page->build();
    return page;
}

void PageQuest::build()
{
    const Size screen = Director::shared().visibleSize();
    const BoxPage parts = BoxPage::build(this);
    list_ = parts.list;
    home_ = parts.home;
    dailyButton_ = PageParts::addFrame(this, "quest_dairy.png", {screen.width - 68, 350});
    normalButton_ = PageParts::addFrame(this, "quest_normal.png", {screen.width - 68, 350});
    // Both buttons share one spot; the normal one starts folded to zero width because the page
    // opens in kDaily.
    normalButton_->setScaleX(0);
    ready_ = false;
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "questList");
    postCommand(this, command.get(), [this](ApiReply& reply) { questResult(reply); });
}

void PageQuest::questResult(ApiReply& reply)
{
    if (reply.kind == ApiReply::Kind::Failed) {
        showFailure(this, reply.message);
        return;
    }
    // Set before the ok() check, so home still answers after a reply that is not ok; after kind
    // Failed, taps stay ignored.
    ready_ = true;
    if (!reply.ok()) {
        showFailure(this, failureText(reply));
        return;
    }
    GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
    auto quest = reply.doc.FindMember("quest");
    // A null value is no object, so with no "quest" member readQuests() empties both lists. Both
    // arms of the choice below are lvalues, so no value is copied, which rapidjson does not allow.
    static const rapidjson::Value none;
    const rapidjson::Value& lists = quest == reply.doc.MemberEnd() ? none : quest->value;
    readQuests(lists, "normal", normal_);
    readQuests(lists, "dairy", daily_);
    loadQuestList();
}

void PageQuest::loadQuestList()
{
    const Size screen = Director::shared().visibleSize();
    const auto& quests = mode_ == kNormal ? normal_ : daily_;
    listHeight_ = PageParts::resetList(list_, quests.size(), kRowHeight, 130);
    const char* base = mode_ == kNormal ? "quest_normal_base.png" : "quest_dairy_base.png";
    for (size_t c = 0; c < quests.size(); ++c) {
        const Quest& quest = *quests[c];
        const float step = static_cast<float>(c);
        // Rows go down from 130 below the top edge: the third one (c = 2) sits at 130 + 105 * 2 =
        // 340 below it.
        Sprite* row = PageParts::addRow(list_, base, {screen.width / 2 - 30, screen.height - 130 - kRowHeight * step},
                                        static_cast<int>(c), 0.05f * step);
        if (Label* description = PageParts::label(quest.description, 19, {350, 84})) {
            description->setPosition({300, 48});
            row->addChild(description);
        }
        const std::string icon = "present_icon_" + quest.rewardKind + ".png";
        // The kind comes from the server, so an icon without a loaded frame is left out and the
        // row keeps its other parts.
        if (SpriteFrameCache::shared().spriteFrameByName(icon)) PageParts::addFrame(row, icon, {50, 48});
        TKSutil::addNumStr(row, quest.rewardAmount, "border_red_%c.png", {97, 16}, 27, 1, 0, TKSutil::kAlignRight);
        PageParts::addFrame(row, "quest_guage.png", {360, 23});
        ProgressTimer* bar = ProgressTimer::create(PageParts::frame("quest_guage_max.png"));
        bar->setType(ProgressTimer::Type::Bar);
        bar->setMidpoint({0, 0.5f});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(quest.percent());
        bar->setPosition({360, 23});
        row->addChild(bar, 0, kBarTag);
        char text[64];
        // Two ints take at most 11 characters each, so 27 with the separator fit the 64 bytes.
        std::snprintf(text, sizeof text, "%i  /  %i", quest.progress, quest.goal);
        if (Label* count = PageParts::label(text, 19, {341, 25}, TextHAlignment::Center)) {
            count->setPosition({360, 24});
            row->addChild(count);
        }
    }
}

void PageQuest::tapped(Touch* touch)
{
    if (!ready_) return;
    // While mode_ is kSwitching neither flip button matches, so a second flip cannot start over a
    // running one; home still works.
    if (hits(home_, touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        PageLinks::switchTo(kPageHome);
    } else if (mode_ == kNormal && hits(normalButton_, touch)) {
        flip(normalButton_, dailyButton_, kDaily);
    } else if (mode_ == kDaily && hits(dailyButton_, touch)) {
        flip(dailyButton_, normalButton_, kNormal);
    }
}

void PageQuest::flip(Sprite* from, Sprite* to, Mode next)
{
    SoundManager::sharedObject()->playSE(SoundManager::kShu);
    mode_ = kSwitching;
    from->runAction(ScaleTo::create(0.1f, 0, 1));
    // The opening waits out the 0.1 s the other button needs to fold, so the new list appears
    // about 0.2 s after the tap. mode_ must change before loadQuestList(), which picks the list
    // and the row image by it.
    to->runAction(Sequence::create({DelayTime::create(0.1f), ScaleTo::create(0.1f, 1),
                                    CallFunc::create([this, next] {
                                        mode_ = next;
                                        loadQuestList();
                                    })}));
}

void PageQuest::onExit()
{
    normal_.clear();
    daily_.clear();
    ListPage::onExit();
}

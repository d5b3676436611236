/*
 * Brings a battle to its close. sendBattleData posts the report, stageEndResult takes the reply,
 * questDialogEnd opens the result window, and returnStory, endBattle and goHome lead back to the
 * main scene, with a friend request or a boss announcement on the way. A player may instead pay
 * keys to continue, which revives the party and starts the next turn. Each reply method first
 * removes its observer and then reads the reply through ApiReply. report_, stageEndReply_ and
 * eventBoss_ carry the state between these steps.
 */
#include "battle/BattleLayer.h"

#include "net/ApiReply.h"
#include "battle/BattleResult.h"
#include "engine/Director.h"
#include "engine/Value.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "engine/spine/SkeletonNode.h"
#include "engine/transitions/TransitionFadeDown.h"
#include "net/GdtHttpRequest.h"
#include "records/GDTUtil.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Routes.h"

#include <cstdio>

using namespace engine;

// Both callers here take null as an area without missions.
std::vector<RefPtr<Mission>>* battleAreaMissions();

namespace {

// A result that is no Integer counts as 0, which the callers treat like any answer other than 1.
int answerOf(Ref* result)
{
    auto* number = dynamic_cast<Integer*>(result);
    return number ? number->value() : 0;
}

} // namespace

// Returns the clear keys of missions achieved in this battle and notes those missions in
// missionsDone_. Their state stays untouched here; stageEndResult changes it once the report is
// accepted.
std::vector<std::string> BattleLayer::judgeMissions()
{
    std::vector<std::string> flags;
    missionsDone_.clear();
    std::vector<RefPtr<Mission>>* missions = battleAreaMissions();
    if (!missions) return flags;
    battle::Tally tally;
    tally.turns = turnCount_;
    tally.skillUses = skillUses_;
    tally.maxCombo = maxCombo_;
    tally.attackDameges = attackDameges_;
    tally.receiveDameges = receiveDameges_;
    tally.answerTimes = answerTimes_;
    for (auto& member : party_) tally.party.push_back({member->rarity, member->effectiveAttribute, member->level, member->dead});
    // Results marked as bout are left out of the quiz tally.
    for (auto& result : results_)
        if (!result.bout) tally.quizResults.push_back(result.value != 0);
    // Counts missions cleared earlier as well as those achieved now.
    size_t done = 0;
    for (auto& mission : *missions) {
        if (mission->state != Mission::kNotCleared) {
            ++done;
            continue;
        }
        if (!battle::missionAchieved(mission->type, mission->value, tally)) continue;
        missionsDone_.push_back(mission);
        flags.push_back(mission->clearKey);
        ++done;
    }
    // The completion key needs at least one new clear: of three missions, one cleared earlier and
    // two achieved now give 3 and add it, while replaying a finished area adds nothing.
    if (!flags.empty() && done == missions->size()) flags.push_back(areaId_ + "_complete_mission");
    return flags;
}

// Posts the end report and is also the way to retry it. The report is built on the first call and
// kept in report_, so missions are not judged again on a resend.
void BattleLayer::sendBattleData()
{
    eventBoss_.clear();
    // The report is made once: a resend after a lost reply carries what the first try did.
    if (!report_) {
        GlobalConfig* config = GlobalConfig::sharedObject();
        // An empty enemy list is what counts as a win.
        cleared_ = enemies_.empty();
        report_ = Dictionary::create();
        report_->setString("mode", "stageEnd");
        report_->setString("userId", config->userId);
        report_->setInt("battleId", battleId_);
        report_->setInt("status", cleared_ ? 9 : 1);
        report_->setInt("use_sp_skill", skillUses_);
        report_->setInt("use_weapon_skill", weaponSkillUses_);
        // Missions are judged only after a win outside boss mode. Otherwise clearDataText gets
        // null in place of a list, which differs from a judged battle that earned no flags.
        const bool judged = cleared_ && !bossMode();
        addBossReportKeys(report_.get());
        std::vector<std::string> flags;
        if (judged) flags = judgeMissions();
        report_->setString("clearData", battle::clearDataText(results_, judged ? &flags : nullptr));
        if (!flags.empty()) {
            Dictionary* missionFlg = Dictionary::create();
            for (const std::string& key : flags) missionFlg->setBool(key, true);
            report_->set("missionFlg", missionFlg);
        }
        const bool noDead = std::none_of(party_.begin(), party_.end(), [](const auto& m) { return m->dead; });
        report_->setString("analysisData", battle::analysisDataText(answerTimes_, attackDameges_, receiveDameges_, noDead, maxCombo_));
    }
    reportJson_ = GdtHttpRequest::dict2json(report_.get());
    post(report_.get(), &BattleLayer::stageEndResult);
}

// Handles the reply to the end report. A failed one leaves report_ and missionsDone_ as they are,
// so the retry can use them.
void BattleLayer::stageEndResult(Ref* result)
{
    // Removed before the reply is read, because a retry goes through post again.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    for (auto& member : party_)
        if (!member->dead && member->skeleton()) member->skeleton()->setAnimation(0, "win", false);
    rapidjson::Document doc;
    std::string message;
    if (!ApiReply::read(result, doc, message)) {
        GDTAlert::show("エラー", message + "\n再接続しますか？", "タイトルへ戻る", "再接続", this,
                       [this](Ref* answer) { stageEndRetry(answerOf(answer)); });
        return;
    }
    // Only a report the server took marks its missions done.
    for (auto& mission : missionsDone_) mission->state = Mission::kClearedNow;
    missionsDone_.clear();
    // Kept as text because doc ends with this method, while the quest window may call back much
    // later.
    stageEndReply_ = ApiReply::text(result);
    state_ = kResult;
    GlobalConfig* config = GlobalConfig::sharedObject();
    auto quests = doc.FindMember("questComplete");
    // Without the quest list (or a window to show it) nothing would call back: the battle
    // goes on by itself.
    const bool callsBack = quests != doc.MemberEnd() && quests->value.IsArray() && config->presenters.showQuestResult;
    // The quest window is a child of this layer, so it cannot call back after the layer went;
    // holding the layer from there would keep both alive for ever.
    config->updateUserInfoQuestSelector(doc, this, [this] { questDialogEnd(); });
    // Either the quest window or this line moves the battle on; without it a reply with no quests
    // would leave the player on the finished battle.
    if (!callsBack) questDialogEnd();
}

void BattleLayer::stageEndRetry(int answer)
{
    if (answer == 1)
        sendBattleData();
    else
        errorRestart();
}

// Goes on after the quest window, or directly when there was none. A reply holding "resultRing"
// opens the result window, whose closing leads to returnStory; any other goes straight to
// endBattle.
void BattleLayer::questDialogEnd()
{
    // The text is emptied as soon as it is parsed, so a second callback stops here and cannot open
    // a second window.
    if (stageEndReply_.empty()) return;
    rapidjson::Document doc;
    const bool parsed = TKSutil::parseJson(stageEndReply_, doc) && doc.IsObject();
    stageEndReply_.clear();
    if (parsed && doc.HasMember("resultRing")) {
        // Remembered for endBattle, which announces the boss after the result window has closed.
        auto boss = doc.FindMember("eventBoss");
        if (boss != doc.MemberEnd() && boss->value.IsString()) eventBoss_ = boss->value.GetString();
        std::vector<std::string> messages;
        auto list = doc.FindMember("message");
        if (list != doc.MemberEnd() && list->value.IsArray())
            for (auto& text : list->value.GetArray())
                if (text.IsString()) messages.push_back(text.GetString());
        // A boss battle has no missions.
        std::vector<RefPtr<Mission>>* missions = bossMode() ? nullptr : battleAreaMissions();
        BattleResult* window = BattleResult::show(messages, missions ? *missions : std::vector<RefPtr<Mission>>{},
                                                  [this] { returnStory(); });
        if (auto score = doc.FindMember("bossResult"); score != doc.MemberEnd() && score->value.IsArray()) {
            auto kind = doc.FindMember("bossResultType");
            RefPtr<Array> entries(TKSutil::json2array(score->value));
            window->setBossResult(entries.get(), kind != doc.MemberEnd() && kind->value.IsString() ? kind->value.GetString() : "");
        }
        addChild(window, kResultZ);
        return;
    }
    endBattle();
}

void BattleLayer::returnStory()
{
    state_ = kBusy;
    Member* support = GlobalConfig::sharedObject()->getExtraMember();
    // The request is offered only after a win, with a support member who is not yet a friend; in
    // every other case the battle ends without asking.
    if (!enemies_.empty() || !support_ || !support || support->isFriend != 0) return endBattle();
    GDTAlert::show("フレンド申請", "「" + support->name + "」さんに\nフレンド申請しますか？", "いいえ", "はい", this,
                   [this](Ref* answer) { friendSend(answerOf(answer)); });
}

void BattleLayer::friendSend(int answer)
{
    // Looked up again because the dialog has been open in between, and there may be no such member
    // by now.
    Member* support = GlobalConfig::sharedObject()->getExtraMember();
    if (answer != 1 || !support) return endBattle();
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "friendMaster");
    command->setString("userId", GlobalConfig::sharedObject()->userId);
    command->setInt("memberId", support->memberId);
    command->setString("status", "friendRequest");
    post(command.get(), &BattleLayer::friendResult);
}

void BattleLayer::friendResult(Ref* result)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    rapidjson::Document doc;
    std::string message;
    // A refused request is said so; the battle still ends normally.
    if (!ApiReply::read(result, doc, message)) {
        GDTAlert::show("エラー", message, "ＯＫ", "", this, [this](Ref*) { endBattle(); });
        return;
    }
    // A successful reply also carries user data, which is taken over before the scene changes.
    GlobalConfig::sharedObject()->updateUserInfo(doc);
    endBattle();
}

int BattleLayer::pageToReturn() const
{
    return togetherBoss_ || raidBoss_ ? 1900 : 500;
}

void BattleLayer::goHome()
{
    RefPtr<Dictionary> params(Dictionary::create());
    params->setInt("page", pageToReturn());
    if (Scene* main = SceneRoutes::makeScene(SceneRoutes::kMain, params.get()))
        Director::shared().replaceScene(TransitionFadeDown::create(0.5f, main));
}

// Runs twice when a boss is to be announced: the first call plays the scene and schedules the
// second, which finds eventBoss_ empty and goes home.
void BattleLayer::endBattle()
{
    if (eventBoss_.empty()) return goHome();
    const Size w = Director::shared().winSize();
    SoundManager::sharedObject()->playSE(SoundManager::kEncount);
    LayerColor* black = LayerColor::create(Color4B{0, 0, 0, 0});
    topLayer_->addChild(black);
    black->runAction(FadeTo::create(0.3f, 162));
    Sprite* encount = records::frameSprite("battle_boss_encount.png");
    encount->setPosition({w.width / 2, w.height / 2});
    encount->setOpacity(0);
    encount->runAction(Sequence::create({DelayTime::create(0.2f), FadeTo::create(0.4f, 50), FadeTo::create(0.4f, 0),
                                         FadeTo::create(0.4f, 50), FadeTo::create(0.4f, 0)}));
    topLayer_->addChild(encount);
    // "none" gets the pulsing sign alone and leaves after 3.5 seconds; any other value adds the
    // large sign, whose last action makes the second call.
    if (eventBoss_ == "none") {
        scheduleOnce("endBattle", [this](float) { endBattle(); }, 3.5f);
    } else {
        Sprite* big = records::frameSprite("battle_boss_encount.png");
        big->setPosition({w.width / 2, w.height / 2});
        big->setScale(0);
        topLayer_->addChild(big);
        // The flash comes at 3.5 seconds, while the large sign rests at normal size from about 3.4
        // to 3.9, just before it grows to 10.
        black->runAction(Sequence::create({DelayTime::create(3.5f), CallFunc::create([this] { bossEncountFlush(); })}));
        std::vector<ActionInterval*> shake;
        // Nine pairs of 0.04 second steps make a tremble of 0.72 seconds around the scale of 1.5.
        for (int i = 0; i < 9; ++i) {
            shake.push_back(ScaleTo::create(0.04f, 1.45f));
            shake.push_back(ScaleTo::create(0.04f, 1.55f));
        }
        big->runAction(Sequence::create({
            DelayTime::create(2.1f),
            EaseIn::create(ScaleTo::create(0.3f, 1.5f), 2),
            Sequence::create(shake),
            ScaleTo::create(0.3f, 1),
            DelayTime::create(0.5f),
            ScaleTo::create(0.3f, 10),
            CallFunc::create([this] { endBattle(); }),
        }));
    }
    // Comes after the comparison with "none" and before any delayed callback; if the value stayed,
    // the second call would play the announcement again instead of leaving.
    eventBoss_.clear();
}

void BattleLayer::bossEncountFlush()
{
    SoundManager::sharedObject()->playSE(SoundManager::kEncountFlush);
    LayerColor* white = LayerColor::create(Color4B{255, 255, 255, 255});
    // The white layer removes itself once faded, so nothing has to keep track of it.
    white->runAction(Sequence::create({FadeOut::create(0.2f), RemoveSelf::create()}));
    topLayer_->addChild(white);
}

// Asks whether to continue for keys. The number owned is read at each call, so the question shows
// the new count after a visit to the shop.
void BattleLayer::continueCall()
{
    char text[160];
    std::snprintf(text, sizeof text, "鍵5個を使用して、コンテニューしますか？（%i個所持）", GlobalConfig::sharedObject()->key);
    GDTAlert::show("確認", text, "いいえ", "はい", this, [this](Ref* answer) { continueAnswer(answerOf(answer)); });
}

// Answer 1 tries to buy the continue; any other gives the battle up, which leads to the end
// report, possibly after a call for help.
void BattleLayer::continueAnswer(int answer)
{
    if (answer != 1) return giveUp();
    // The limit matches the price of 5 named in the question: 4 keys open the shop, 5 send the
    // request.
    if (GlobalConfig::sharedObject()->key < 5) {
        // Too few keys: the shop opens over the battle and the question comes back when it
        // closes (at once where no shop is installed). The shop is the battle's child, so it
        // cannot answer once the battle has gone.
        if (!Routes::openOverlay(Routes::kShop, this, 999, [this] { shopResult(); }))
            scheduleOnce("shopResult", [this](float) { shopResult(); }, 0);
        return;
    }
    // No keys are subtracted here; continueResult passes the reply to updateUserInfo.
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "battleContinue");
    command->setString("userId", GlobalConfig::sharedObject()->userId);
    command->setInt("battleId", battleId_);
    post(command.get(), &BattleLayer::continueResult);
}

// Asks again rather than continuing at once, so continueAnswer checks the key count afresh and a
// player who bought nothing can still decline.
void BattleLayer::shopResult()
{
    continueCall();
}

// Revives the fallen once the continue is granted and then starts the next turn. Members still
// alive keep their hit points as they were.
void BattleLayer::continueResult(Ref* result)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    rapidjson::Document doc;
    std::string message;
    if (!ApiReply::read(result, doc, message)) {
        GDTAlert::show("エラー", message + "\n再接続しますか？", "タイトルへ", "再接続", this,
                       [this](Ref* answer) { continueRetry(answerOf(answer)); });
        return;
    }
    GlobalConfig::sharedObject()->updateUserInfo(doc);
    // Clears what lies over the battle before the party comes back.
    topLayer_->removeAllChildren();
    for (auto& member : party_) {
        if (!member->dead) continue;
        // Goes first so that the steps after it deal with a living member.
        member->dead = false;
        member->hpChange(member->maxHp);
        // Actions left over from the fall would otherwise run against the fade-in started below.
        member->stopAllActions();
        member->setOpacity(0);
        member->runAction(FadeIn::create(0.3f));
        member->actionStart("idle");
        const std::string data = GDTUtil::path("EF_sosei.json");
        const std::string atlas = GDTUtil::path("EF_sosei.atlas");
        // The revival effect is optional: without its files the member still returns, only without
        // the picture.
        if (SkeletonNode* effect = data.empty() || atlas.empty() ? nullptr : SkeletonNode::create(data, atlas, 0.27f)) {
            if (spine::TrackEntryPtr entry = effect->setAnimation(0, "effect", false))
                entry->setEndListener([effect](spine::TrackEntry&) { effect->removeFromParent(); });
            member->addChild(effect, 500);
        }
    }
    // Half a second lets the 0.3 second fade-in finish before the turn begins.
    scheduleOnce("continueTurn", [this](float) { nextTurn(); }, 0.5f);
}

// A retry passes through continueAnswer, so the keys are counted again before the request is
// repeated.
void BattleLayer::continueRetry(int answer)
{
    if (answer == 1)
        continueAnswer(1);
    else
        errorRestart();
}

// Answer 1 leaves for the main scene without sending an end report; any other resumes the battle.
void BattleLayer::menuReturn(int answer)
{
    if (answer == 1) {
        // Set before the scene change, because the battle still exists while the transition runs.
        state_ = kBusy;
        goHome();
        return;
    }
    resume();
}

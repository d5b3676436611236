#include "battle/BattleResult.h"

#include "battle/BattleArea.h"
#include "battle/BossResult.h"
#include "battle/MissionWindow.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

BattleResult* BattleResult::show(std::vector<std::string> messages, std::vector<RefPtr<Mission>> missions,
                                 std::function<void()> action)
{
    auto* result = makeAutoreleased<BattleResult>();
    result->messages_ = std::move(messages);
    result->missions_ = std::move(missions);
    result->action_ = std::move(action);
    // The first dialog waits a moment, so the quest-clear dialog that closed just now is gone.
    result->scheduleOnce("step", [result](float) { result->step(); }, kPause);
    return result;
}

void BattleResult::setBossResult(Array* score, const std::string& kind)
{
    bossResult_ = score;
    bossResultKind_ = kind;
}

void BattleResult::step()
{
    if (next_ < messages_.size()) {
        const std::string message = messages_[next_++];
        RefPtr<BattleResult> hold(this);
        GDTAlert::show("", message, "ＯＫ", "", this,
                       [hold](Ref*) { hold->scheduleOnce("step", [raw = hold.get()](float) { raw->step(); }, kPause); });
        return;
    }
    if (bossResult_ && !bossResultShown_) {
        bossResultShown_ = true;
        const Size w = Director::shared().winSize();
        RefPtr<BattleResult> hold(this);
        BossResult* window = BossResult::create([hold] { hold->scheduleOnce("finish", [raw = hold.get()](float) { raw->finish(); }, 0); },
                                                bossResult_.get(), BossResult::kindOf(bossResultKind_));
        window->setPosition({w.width / 2, w.height / 2});
        // On the scene, not on this node: the window holds this node until it closes.
        if (Scene* scene = Director::shared().runningScene())
            scene->addChild(window, kMissionZOrder);
        else
            return finish();
        return;
    }
    if (!missions_.empty() && !missionsShown_) {
        missionsShown_ = true;
        // The window's pictures live in the quest map's atlas, which a battle started
        // elsewhere has not loaded.
        SpriteFrameCache::shared().addSpriteFramesWithFile("story_images.plist");
        const Size w = Director::shared().winSize();
        RefPtr<BattleResult> hold(this);
        MissionWindow* window = MissionWindow::create(this, [hold](Ref*) { hold->scheduleOnce("finish", [raw = hold.get()](float) { raw->finish(); }, 0); },
                                                      BattleArea::difficultyOf(GlobalConfig::sharedObject()->storyBlock.get()),
                                                      missions_, true);
        window->setPosition({w.width / 2, w.height / 2});
        // On the scene, not on this node: the window holds this node until it answers.
        if (Scene* scene = Director::shared().runningScene())
            scene->addChild(window, kMissionZOrder);
        else
            return finish();
        return;
    }
    scheduleOnce("finish", [this](float) { finish(); }, kPause);
}

void BattleResult::finish()
{
    if (finished_) return;
    finished_ = true;
    RefPtr<BattleResult> hold(this);
    removeAllChildren();
    std::function<void()> action = std::move(action_);
    removeFromParent();
    if (action) action();
}

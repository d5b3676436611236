#pragma once

#include "battle/BattleRules.h"
#include "battle/Mission.h"
#include "engine/Dictionary.h"
#include "engine/Layer.h"
#include "engine/lua/LuaValues.h"
#include "engine/Ref.h"
#include "records/Avator.h"
#include "records/Buff.h"
#include "records/Majority.h"
#include "records/QuizData.h"

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {
class LayerColor;
class Label;
class ProgressTimer;
class Scene;
class Sprite;
class SpriteBatchNode;
}
class BossDat;
class TextPlayInfo;

// The quiz battle: the party fights the waves of one quest area. Each turn the player picks
// one of four questions and answers it against the clock; a right answer makes the party
// strike, enemies strike on their counters or through their scripts, and the end of the
// stage is reported to the server.
class BattleLayer : public engine::Layer {
public:
    enum State {
        kBusy = 0,
        kAnswering = 100,
        kChoosing = 200,
        kPartyAttack = 300,
        kEnemyAttack = 400,
        kResult = 500,
        kSkillRunning = 600,
        kSkillWindow = 700,
    };
    // Depths of the screen's layers.
    enum Depth {
        kPartyLayerZ = 10,
        kEnemyLayerZ = 10,
        kDropLayerZ = 20,
        kDimLayerZ = 30,
        kQuestionAreaZ = 40,
        kSortAreaZ = 50,
        kCardLayerZ = 60,
        kFeedbackLayerZ = 70,
        kAnswerAreaZ = 80,
        kTopLayerZ = 100,
        kResultZ = 200,
        kMenuZ = 300,
    };
    enum Tags {
        kMarkTag = 1000,
        kGenreTag = 1100,
        kCardAttributeTag = 2000,
        kOrderStripTag = 2200,
        kOkTag = 2300,
        kRetryTag = 2400,
        kLeftPictureTag = 2500,
    };
    static constexpr int kRefillTries = 3;
    static constexpr size_t kMaxSide = 5;
    static constexpr int kMaxDropSprites = 29;

    // "partyIdx" (Integer), "areaId" (String). The scene holds a touch marker and the layer.
    static engine::Scene* scene(engine::Dictionary* params);
    static BattleLayer* create();

    // The missions of the area being fought, read from GlobalConfig storyBlock by whoever
    // owns that record; none without a reader.
    using MissionsReader = std::function<std::vector<engine::RefPtr<Mission>>*(engine::Ref* storyBlock)>;
    static void setAreaMissionsReader(MissionsReader reader);

    // The boss record of a boss battle (retained); none for a quest battle.
    virtual engine::Ref* getBossDat() const { return bossDat_.get(); }
    virtual void setBossDat(engine::Ref* boss) { bossDat_.reset(boss); }

    // Starts from a "battleStart" reply already at hand instead of asking the server (a
    // replayed battle, the benchmark); call before the layer enters.
    void startWithReply(const std::string& replyJson);

    // Steps of the battle, in the order they come.
    void battleDataResult(engine::Ref* reply);
    void setUpBattle();
    void nextBattle();
    void nextBattleLabelEnd();
    void cacheComplete();
    void bgScroll(float dt);
    void nextTurn();
    void quizDataResult(engine::Ref* reply);
    void answerSet();
    void answerSetEnd();
    void quizTimerUpdate(float dt);
    void answerAction(bool correct);
    void answerAreaAction(bool show, std::function<void()> then);
    void playerAttack();
    void attackAnimation(float delay, Avator* attacker, const std::string& motion);
    void enemyAttack();
    void zakoAttack(float delay);
    void waitEndAttack(float dt);
    void clearAvator(Avator* fighter);
    void ringDropAfter(engine::Node* sprite);
    void dropUpCount(float dt);
    // Active skills: the skill window's answer (a member's id or −1) and the end of a cut-in,
    // which for a party member runs its skill and for an enemy its special attack.
    void skillDetailClosed(int memberId);
    void skillCutInEnd(Avator* user);
    // The bout after a right answer: the window for the last majority question held (asking
    // the server once when none is held), then its answer and the party's attack.
    void boutChance();
    void boutResult(int side, int kind, int amount);
    void sendBattleData();
    void stageEndResult(engine::Ref* reply);
    void questDialogEnd();
    void returnStory();
    void friendSend(int answer);
    void friendResult(engine::Ref* reply);
    void endBattle();
    void bossEncountFlush();
    void continueCall();
    void continueAnswer(int answer);
    void continueResult(engine::Ref* reply);
    void continueRetry(int answer);
    void stageEndRetry(int answer);
    void shopResult();
    void menuReturn(int answer);
    static void errorRestart();
    // The help list chosen after a lost raid ("" = nobody asked); then the loss is reported.
    void helpFriendSelected(const std::string& helpList);

    // Touches.
    bool touchBegan(engine::Touch* touch) override;

    BattleLayer();
    ~BattleLayer() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    std::string kindName() const override { return "BattleLayer"; }

    // What tests and the benchmark read.
    int state() const { return state_; }
    int waveIndex() const { return waveIndex_; }
    int waveCount() const;
    int turnCount() const { return turnCount_; }
    int combo() const { return combo_; }
    int lockedTarget() const { return lockedTarget_; }
    int battleId() const { return battleId_; }
    int dropsShown() const { return dropsShown_; }
    int dropsTotal() const { return dropsTotal_; }
    float timeLeft() const { return timeLeft_; }
    QuizData* currentQuestion() const { return current_.get(); }
    const std::vector<engine::RefPtr<Avator>>& party() const { return party_; }
    const std::vector<engine::RefPtr<Avator>>& enemies() const { return enemies_; }
    const std::vector<engine::RefPtr<QuizData>>& normalQuestions() const { return normal_; }
    const std::vector<engine::RefPtr<QuizData>>& hardQuestions() const { return hard_; }
    const std::vector<battle::Result>& results() const { return results_; }
    const std::vector<float>& answerTimes() const { return answerTimes_; }
    const std::vector<int>& attackDameges() const { return attackDameges_; }
    const std::vector<int>& receiveDameges() const { return receiveDameges_; }
    std::vector<engine::RefPtr<Buff>>& battleBuffs() { return battleBuffs_; }
    engine::Node* background() const { return background_; }
    engine::Node* cardLayer() const { return cardLayer_; }
    engine::Node* answerArea() const { return answerArea_; }
    engine::Node* topLayer() const { return topLayer_; }
    // The last "stageEnd" request body sent, as JSON (the same text on a resend).
    const std::string& lastReport() const { return reportJson_; }
    int skillUses() const { return skillUses_; }
    int boutChancePercent() const { return boutChance_; }
    // A replayed battle or a test sets the chance the party's passives would give.
    void setBoutChance(int percent) { boutChance_ = percent; }
    const std::vector<engine::RefPtr<Majority>>& majorityQuestions() const { return majority_; }
    bool hardPending() const { return hardPending_; }
    // Boss mode: a boss record and a reply that marked a raid or ranking boss battle.
    bool bossMode() const;
    bool isTogetherBoss() const { return togetherBoss_; }
    bool isRaidBoss() const { return raidBoss_; }
    // The damage dealt to the boss in this battle.
    int bossDamage() const;
    // What the scripted enemies did ("ret".type of every successful call), in order.
    const std::vector<int>& scriptActions() const { return scriptActions_; }

private:
    // Boss mode (BattleBoss.cpp).
    BossDat* bossRecord() const;
    void takeBossRecord(engine::Ref* record);
    void addBossStartKeys(engine::Dictionary* command) const;
    void addBossDamage(const Avator& target, int damage);
    void addBossReportKeys(engine::Dictionary* report) const;
    // The player gave up after a wipe-out: a raid's finder may ask for help first.
    void giveUp();

    void post(engine::Dictionary* command, void (BattleLayer::*handler)(engine::Ref*));
    static void showError(const std::string& message);
    void buildAreas();
    void drawDropCounter();
    void addPartyMember(Avator* member);
    void preloadEffects(Avator* fighter);
    void applyPartyBonuses();
    void questionSupply();
    void turnStart();
    void turnStartEffects();
    void showCards();
    void chooseCard(size_t index);
    void hardBanner();
    void touchAnswer(size_t button);
    void touchOk();
    void touchRetry();
    void menuOpen();
    bool touchPlate(engine::Touch* touch);
    void openSkillWindow(Avator* member);
    void partySkill(Avator* user);
    std::vector<Avator*> skillTargets(Avator* user, bool party) const;
    void layBuff(Avator* fighter, int kind, int value, int turns);
    void playEffect(Avator* fighter, const std::string& name);
    void waitAfterSkill();
    void majorityResult(const rapidjson::Value& reply);
    std::vector<engine::RefPtr<QuizData>>& listInUse() { return hardPending_ ? hard_ : normal_; }
    void firePassives(Avator* member, bool party, int& skillGain);
    void onHit(Avator* attacker);
    void applyRecord(Avator* attacker);
    void finishAttack(Avator* attacker);
    void scriptedAction(Avator* enemy, float& delay, bool& stop);
    engine::LuaArgument fighterTable(Avator* fighter) const;
    int luaDamage(Avator* target, int damage, int attribute, bool poison);
    void deaths(bool& anyDied);
    void fadeOut(Avator* fighter, bool enemy);
    void afterWait();
    void stageCleared();
    void partyWiped();
    std::string buildReport();
    std::vector<std::string> judgeMissions();
    void replaceScene(engine::Scene* scene, float fade, bool crossFade);
    void goHome();
    void applyReply(const std::string& text);
    int pageToReturn() const;

    struct AttackRecord {
        std::vector<engine::RefPtr<Avator>> targets;
        std::vector<int> damages;
        std::vector<bool> critical;
        int base = 0;
        bool applied = false;
    };
    std::map<const Avator*, AttackRecord> attackRecords_;
    // The "ret" table each scripted enemy left at its last call.
    std::map<const Avator*, engine::LuaFields> lastRet_;

    engine::RefPtr<engine::Ref> bossDat_;
    int partyIdx_ = 0;
    std::string areaId_;
    engine::RefPtr<engine::Dictionary> battleDat_;
    int battleId_ = 0;
    bool togetherBoss_ = false;
    bool raidBoss_ = false;
    std::vector<engine::RefPtr<Avator>> party_;
    std::vector<engine::RefPtr<Avator>> enemies_;
    engine::RefPtr<Avator> support_;
    std::vector<engine::RefPtr<QuizData>> normal_;
    std::vector<engine::RefPtr<QuizData>> hard_;
    std::vector<engine::RefPtr<Majority>> majority_;
    std::vector<battle::Result> results_;
    std::set<std::string> preloaded_;
    int waveIndex_ = 0;
    int turnCount_ = 0;
    int waveTurn_ = 0;
    int combo_ = 0;
    int maxCombo_ = 0;
    bool hardPending_ = false;
    engine::RefPtr<QuizData> current_;
    engine::RefPtr<TextPlayInfo> typewriter_;
    float timeLimit_ = 0;
    float timeLeft_ = 0;
    float answerTime_ = 0;
    std::vector<int> sortInput_;
    std::vector<std::string> labels_;
    std::vector<bool> selected_;
    int boutChance_ = 7;
    // One "requestMajority" per bout: an empty reply skips the bout instead of asking again.
    bool majorityAsked_ = false;
    int lockedTarget_ = -1;
    int dropsShown_ = 0;
    int dropsTotal_ = 0;
    bool dropAnimating_ = false;
    std::vector<engine::RefPtr<Buff>> battleBuffs_;
    std::vector<float> answerTimes_;
    std::vector<int> attackDameges_;
    std::vector<int> receiveDameges_;
    int skillUses_ = 0;
    int weaponSkillUses_ = 0;
    std::string eventBoss_;
    std::string stageEndReply_;
    unsigned clockSound_ = 0;
    int state_ = kBusy;
    int refills_ = 0;
    bool registered_ = false;
    bool started_ = false;
    bool reportBuilt_ = false;
    bool cleared_ = false;
    std::string reportJson_;
    engine::RefPtr<engine::Dictionary> report_;
    std::vector<engine::RefPtr<Mission>> missionsDone_;
    int lastTimerSecond_ = -1;
    std::vector<int> scriptActions_;

    // Screen.
    engine::Node* background_ = nullptr;
    engine::Node* partyLayer_ = nullptr;
    engine::Node* enemyLayer_ = nullptr;
    engine::Sprite* sight_ = nullptr;
    engine::SpriteBatchNode* dropLayer_ = nullptr;
    engine::LayerColor* dimLayer_ = nullptr;
    engine::Node* questionArea_ = nullptr;
    engine::Label* questionLabel_ = nullptr;
    engine::Label* accuracyLabel_ = nullptr;
    engine::ProgressTimer* timerBar_ = nullptr;
    engine::Node* timerDigits_ = nullptr;
    engine::Node* sortArea_ = nullptr;
    engine::Node* orderStrip_ = nullptr;
    engine::Node* cardLayer_ = nullptr;
    std::vector<engine::Sprite*> cards_;
    engine::Node* feedbackLayer_ = nullptr;
    engine::Sprite* dropIcon_ = nullptr;
    engine::Node* dropCounter_ = nullptr;
    engine::Sprite* menuButton_ = nullptr;
    engine::Node* answerArea_ = nullptr;
    std::vector<engine::Sprite*> answerButtons_;
    std::vector<engine::Label*> answerLabels_;
    engine::Sprite* okButton_ = nullptr;
    engine::Sprite* retryButton_ = nullptr;
    engine::Node* topLayer_ = nullptr;
};

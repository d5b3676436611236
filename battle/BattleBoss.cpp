// The battle's boss mode: a battle fought against an event boss carries the boss record, tells
// the server which boss it is, counts the damage dealt to the boss and, when a raid is lost,
// may ask friends for help.
#include "battle/BattleLayer.h"
#include "battle/BattleRules.h"
#include "battle/BossDat.h"
#include "battle/BossHelpSelect.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "state/GlobalConfig.h"

using namespace engine;

namespace {

constexpr int kHelpSelectZ = 220;

} // namespace

BossDat* BattleLayer::bossRecord() const
{
    return dynamic_cast<BossDat*>(bossDat_.get());
}

bool BattleLayer::bossMode() const
{
    return bossRecord() && (togetherBoss_ || raidBoss_);
}

int BattleLayer::bossDamage() const
{
    const BossDat* boss = bossRecord();
    return boss ? boss->damage : 0;
}

void BattleLayer::takeBossRecord(Ref* record)
{
    // Each battle counts its own damage from nothing.
    if (auto* boss = dynamic_cast<BossDat*>(record)) boss->damage = 0;
    setBossDat(record);
}

void BattleLayer::addBossStartKeys(Dictionary* command) const
{
    const BossDat* boss = bossRecord();
    if (!boss) return;
    command->setInt(boss->isRaid() ? "eventBattleDataId" : "togetherBossId", boss->bossRecordId);
}

void BattleLayer::addBossDamage(const Avator& target, int damage)
{
    BossDat* boss = bossRecord();
    if (!bossMode() || target.baseId != boss->bossNumber || damage <= 0) return;
    boss->damage = battle::saturatedAdd(boss->damage, damage);
}

void BattleLayer::addBossReportKeys(Dictionary* report) const
{
    const BossDat* boss = bossRecord();
    if (!bossMode()) return;
    report->setInt(boss->isRaid() ? "eventBattleDataId" : "togetherBossId", boss->bossRecordId);
    report->setInt("bossDamege", boss->damage);
    if (boss->isRaid() && !boss->helpList.empty()) report->setString("helpIds", boss->helpList);
}

void BattleLayer::giveUp()
{
    const BossDat* boss = bossRecord();
    // The finder of a raid may still ask friends before the loss is reported.
    if (!boss || !raidBoss_ || !boss->isRaid() || boss->participantStates[0] != 0) return sendBattleData();
    BossHelpSelect* select = BossHelpSelect::create([this](const std::string& answer) { helpFriendSelected(answer); });
    addChild(select, kHelpSelectZ);
    GlobalConfig::sharedObject()->tutorial("eventranking_help", false);
}

void BattleLayer::helpFriendSelected(const std::string& helpList)
{
    if (BossDat* boss = bossRecord()) boss->helpList = helpList;
    sendBattleData();
}

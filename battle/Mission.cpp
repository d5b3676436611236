/*
 * Builds the goals of a quest block from their data entries, looks up in the player's flags
 * whether each was met before, and words them for display. A Mission is a plain record: create()
 * fills it, clone() copies it and missionText() only reads it.
 */
#include "battle/Mission.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "records/ArrayRead.h"
#include "records/PassiveSkill.h"
#include "state/GlobalConfig.h"


Mission* Mission::create(const std::string& blockKey, const engine::Array* entry)
{
    return create(blockKey, entry, *GlobalConfig::sharedObject()->clearFlg);
}

Mission* Mission::create(const std::string& blockKey, const engine::Array* entry, const engine::Dictionary& clearFlg)
{
    auto* mission = engine::makeAutoreleased<Mission>();
    mission->blockKey = blockKey;
    mission->type = records::textAt(entry, 0);
    mission->value = records::intAt(entry, 1);
    mission->secondValue = records::intAt(entry, 2);
    // Block "b1" with type "combo" gives "b1_combo_mission". The flag counts by being present; its
    // value is not read.
    mission->clearKey = blockKey + "_" + mission->type + "_" + "mission";
    mission->state = clearFlg.has(mission->clearKey) ? kClearedBefore : kNotCleared;
    return mission;
}

Mission* Mission::clone() const
{
    auto* copy = engine::makeAutoreleased<Mission>();
    copy->blockKey = blockKey;
    copy->type = type;
    copy->value = value;
    copy->secondValue = secondValue;
    copy->clearKey = clearKey;
    // The current state is copied, not looked up again, so a kClearedNow mark survives cloning.
    copy->state = state;
    return copy;
}

std::string Mission::missionText() const
{
    const std::string n = std::to_string(value);
    // The types are compared exactly as spelled here; changing a spelling sends that type to the
    // empty text at the end. "turnlimit" with value 5 reads "5ターン以内にクリア".
    if (type == "allcorrect") return "すべて正解してクリア";
    if (type == "turnlimit") return n + "ターン以内にクリア";
    if (type == "attribute") {
        return PassiveSkill::attributeNames(value) + "属性のパーティでクリア";
    }
    if (type == "speedanswer") return "平均" + n + "秒以内に答えてクリア";
    if (type == "nodamege") return "ダメージを受けずにクリア";
    if (type == "nodead") return "誰も倒れずにクリア";
    if (type == "memberlimit") return "★" + n + "以下のパーティでクリア";
    if (type == "overdamege") return "一発で" + n + "ダメージ以上与えてクリア";
    if (type == "noskill") return "スキルを使わずにクリア";
    if (type == "useskill") return "スキルを" + n + "回以上使ってクリア";
    if (type == "combo") return n + "問以上連続正解してクリア";
    if (type == "levellimit") return "パーティの平均レベル" + n + "以下でクリア";
    return {};
}

/*
 * Words a fighter's skill and passives in Japanese, building each skill sentence from the type,
 * target, value and turns.
 */
#include "records/Avator.h"

#include <string>

std::string Avator::skillTargetText() const
{
    // The negative codes must be tested first: taken as a bit set, -1 would match every attribute.
    if (skillTarget == -1) return "単体";
    if (skillTarget == -2) return "全体";
    return PassiveSkill::attributeNames(skillTarget) + "属性";
}

std::string Avator::skillText() const
{
    const std::string t = skillTargetText();
    const std::string v = std::to_string(skillValue);
    const std::string n = std::to_string(skillTurns);
    // Skills that reach the user alone or the party word their target differently.
    auto whose = [&](const char* what) {
        // A heal of 30 reads 自分の体力を30%回復 for skillTarget -1 and 味方全体の体力を30%回復 for -2.
        return skillTarget == -1 ? std::string("自分の") + what : "味方" + t + "の" + what;
    };
    // No skill reads as 無し, while an unknown type falls through to an empty text.
    if (skillType.empty()) return "無し";
    if (skillType == "attack") return "敵" + t + "へ" + v + "%のダメージ";
    if (skillType == "heal") return whose("体力を") + v + "%回復";
    if (skillType == "regenerate") return whose("体力を") + n + "ターンの間" + v + "%回復";
    if (skillType == "damegeUp") return whose("攻撃力を") + n + "ターンの間" + v + "%上昇";
    if (skillType == "damegeDown") return whose("被ダメージを") + n + "ターンの間" + v + "%カット";
    if (skillType == "criticalUp") return whose("クリティカルを") + n + "ターンの間" + v + "%上昇";
    if (skillType == "goad") return "敵の攻撃を" + n + "ターンの間引きつけ、被ダメージを" + v + "%カット";
    // Here skillValue is a set of attribute bits, not a percentage.
    if (skillType == "attributeChange")
        return n + "ターンの間、問題に" + PassiveSkill::attributeNames(skillValue) + "属性を追加する";
    if (skillType == "poison") return "敵" + t + "を" + n + "ターンの間毒状態にする";
    // skillValue is the number of choices removed: 1 gives 3択. The wider type keeps the
    // subtraction from overflowing.
    if (skillType == "answer") return n + "ターンの間、4択問題を" + std::to_string(4 - static_cast<long long>(skillValue)) + "択にする";
    return {};
}

std::string Avator::passiveText() const
{
    std::string text;
    for (const auto& skill : passives) text += skill->toString();
    return text;
}

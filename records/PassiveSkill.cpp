/*
 * Parses passive skills and words them in Japanese. The first text of the data decides the layout:
 * an unconditional kind is followed by up to three values, a trigger by its threshold, the effect
 * kind and one value. toString joins trigger and effect for conditional skills and has a sentence
 * of its own for each unconditional kind.
 */
#include "records/PassiveSkill.h"

#include "records/ArrayRead.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// A name missing from both lists makes create return null, so a new kind or trigger must be added
// here as well as to the texts below.
constexpr std::array<const char*, 5> kUnconditional = {"moreRing", "boutChance", "memberDamegeUp", "memberHpUp", "rareHunter"};
constexpr std::array<const char*, 5> kTriggers = {"combo", "percent", "fastanswer", "hpMore", "hpLess"};

bool isOneOf(const std::string& text, const auto& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

// |value| without overflowing for the most negative integer.
long long magnitude(int value) { return std::llabs(static_cast<long long>(value)); }

std::string triggerText(const PassiveSkill& skill)
{
    const std::string n = std::to_string(skill.threshold);
    if (skill.trigger == "combo") return n + "問連続正解で";
    if (skill.trigger == "percent") return n + "%の確率で";
    if (skill.trigger == "fastanswer") return n + "秒以内に解答で";
    if (skill.trigger == "hpMore") return "HP" + n + "%以上の時に";
    if (skill.trigger == "hpLess") return "HP" + n + "%以下の時に";
    return {};
}

std::string effectText(const PassiveSkill& skill)
{
    const std::string v = std::to_string(skill.value);
    if (skill.kind == "damegeUp") return "攻撃力" + signedPercentText(skill.value);
    if (skill.kind == "damegeDown") return "被ダメージ" + v + "%カット";
    if (skill.kind == "criticalUp") return "クリティカル率" + signedPercentText(skill.value);
    if (skill.kind == "skillUp") return "スキルポイント" + v + "獲得";
    if (skill.kind == "heal") return "HP" + v + "%回復";
    if (skill.kind == "noReduce") return "属性無視ダメージ";
    return {};
}

} // namespace

std::string signedPercentText(int value, const char* up, const char* down)
{
    // The sign moves into the wording: -10 with %上昇 and %減少 gives 10%減少.
    return std::to_string(magnitude(value)) + (value < 0 ? down : up);
}

PassiveSkill* PassiveSkill::create(const engine::Array* data)
{
    using namespace records;
    const std::string first = textAt(data, 0);
    const bool unconditional = isOneOf(first, kUnconditional);
    if (!unconditional && !isOneOf(first, kTriggers)) return nullptr;
    auto* skill = engine::makeAutoreleased<PassiveSkill>();
    if (unconditional) {
        skill->kind = first;
        skill->value = intAt(data, 1);
        skill->value2 = intAt(data, 2);
        skill->value3 = intAt(data, 3);
    } else {
        // For example, the elements combo, 3, heal, 20 read as 3問連続正解でHP20%回復.
        skill->trigger = first;
        skill->threshold = intAt(data, 1);
        // The effect kind is not checked here; an unknown one leaves its part of the text empty.
        skill->kind = textAt(data, 2);
        skill->value = intAt(data, 3);
    }
    return skill;
}

std::string PassiveSkill::attributeNames(int bits)
{
    // Listed as 知, 技, 戦, 運 although the bit values run 知 1, 戦 2, 運 4, 技 8.
    static constexpr std::array<std::pair<int, const char*>, 4> kOrder = {{{1, "「知」"}, {8, "「技」"}, {2, "「戦」"}, {4, "「運」"}}};
    // Bits outside the four are ignored and no bits give an empty text; 9 gives 「知」「技」.
    std::string names;
    for (const auto& [bit, name] : kOrder)
        if (bits & bit) names += name;
    return names;
}

std::string PassiveSkill::attributeText(int bits)
{
    // The full set 15 is shortened to 全属性 here, while attributeNames itself lists the four names.
    return (bits == 15 ? std::string("全") : attributeNames(bits)) + "属性";
}

std::string PassiveSkill::toString() const
{
    if (isConditional()) return triggerText(*this) + effectText(*this);
    if (kind == "moreRing") return "リング獲得数を" + signedPercentText(value);
    if (kind == "boutChance") return "勝負チャンス発生率" + signedPercentText(value);
    // For the two member kinds value holds the attribute bits and value2 the percentage: 3 and -10
    // give 「知」「戦」属性メンバーのHPを10%減少.
    if (kind == "memberHpUp") return attributeText(value) + "メンバーのHPを" + signedPercentText(value2, "%上昇", "%減少");
    if (kind == "memberDamegeUp")
        return attributeText(value) + "メンバーの攻撃力を" + signedPercentText(value2, "%上昇", "%減少");
    if (kind == "rareHunter") return "アイテムの取得確率を" + std::to_string(value) + "%アップ";
    return {};
}

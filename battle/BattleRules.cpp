/*
 * Computes battle outcomes from the arguments alone, apart from the random pick of a target, and
 * keeps no state between calls. A blow goes from its base value through the attribute factor, the
 * floor, the doubling and the buffs, saturating where it can outgrow 32 bits. For a question, the
 * button texts are built, then shuffled, and taps are judged by text, so the judging does not
 * depend on where the shuffle put them. At the end of a stage the tally gives the mission
 * verdicts, and the results become JSON text.
 */
#include "battle/BattleRules.h"

#include "engine/Random.h"
#include "records/Avator.h"
#include "records/Buff.h"
#include "records/QuizData.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace battle {
namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// The caller must do its sum or product in 64 bits first; two 32-bit operands cannot overflow
// there.
int clampWide(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, kMin, kMax));
}

bool hasBuff(const Avator& fighter, int kind)
{
    return std::any_of(fighter.buffs.begin(), fighter.buffs.end(), [kind](const auto& b) { return b && b->kind == kind; });
}

// ⌊e × factor⌋ in single precision.
int scaled(int e, float factor)
{
    // Single precision decides the result: 10 × 1.4f is just under 14, rounds to 14.0 as a float
    // and gives 14, where a double product would floor to 13.
    return saturatedFromDouble(std::floor(static_cast<float>(e) * factor));
}

// The factor of one attacker attribute set against one target bit: 1.4, 1, 0.6 or none,
// the first column that applies.
std::optional<float> factorAgainst(int targetBit, int attacker)
{
    struct Row {
        int target, strong, neutral, weak;
    };
    // Target bit 1 takes 1.4 from attacker bit 2, 1 from bits 1 or 4 and 0.6 from bit 8. An
    // attacker with 2 and 8 gets 1.4, because the strong column is tested first.
    static constexpr Row rows[] = {
        {1, 2, 1 | 4, 8},
        {2, 4, 2 | 8, 1},
        {4, 8, 1 | 4, 2},
        {8, 1, 2 | 8, 4},
    };
    for (const Row& row : rows) {
        if (row.target != targetBit) continue;
        if (attacker & row.strong) return 1.4f;
        if (attacker & row.neutral) return 1.0f;
        if (attacker & row.weak) return 0.6f;
        return std::nullopt;
    }
    return std::nullopt;
}

// The shortest decimal that reads back as the same single-precision number, so 3.1 s is
// reported as 3.1 and not as its double widening.
double shortestDouble(float value)
{
    // to_chars writes no terminator, so the buffer needs room for the one added before strtod
    // reads it.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return value;
    *end = '\0';
    return std::strtod(text, nullptr);
}

} // namespace

int saturatedAdd(int a, int b)
{
    return clampWide(static_cast<long long>(a) + b);
}

int saturatedMultiply(int a, int b)
{
    return clampWide(static_cast<long long>(a) * b);
}

int saturatedFromDouble(double value)
{
    // NaN and both ends are handled before the cast, because casting a double that does not fit an
    // int is undefined.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return kMax;
    if (value <= -2147483648.0) return kMin;
    return static_cast<int>(value);
}

int hpPercent(int value, int maximum)
{
    if (maximum == 0) return 0;
    // Flooring means a fighter with 1 of 200 left shows 0 percent while still having a point.
    return saturatedFromDouble(std::floor(static_cast<float>(value) / static_cast<float>(maximum) * 100.0f));
}

int attributeDamage(int e, int attackerAttribute, int targetAttribute)
{
    if (attackerAttribute == 0 || targetAttribute == 0) return e;
    // Empty rather than 0, so that the first factor found counts whatever its sign. Attacker 2
    // against target 1|2 with e = 100 finds 140 for bit 1 and 100 for bit 2, and keeps 140.
    std::optional<int> best;
    for (int bit : {1, 2, 4, 8}) {
        if (!(targetAttribute & bit)) continue;
        std::optional<float> factor = factorAgainst(bit, attackerAttribute);
        if (!factor) continue;
        // Factor 1 bypasses the float product, which would round values above 2^24.
        const int value = *factor == 1.0f ? e : scaled(e, *factor);
        if (!best || value > *best) best = value;
    }
    // Reached with no factor when both attributes are non-zero but share no row of the table, as
    // with attacker 16; the damage is then 0, not e.
    return best.value_or(0);
}

int blowDamage(int e, int attackerAttribute, int targetAttribute, bool noReduce, bool critical,
               const std::vector<engine::RefPtr<Buff>>& targetBuffs)
{
    int damage = attributeDamage(e, attackerAttribute, targetAttribute);
    // The floor comes before the doubling and the buffs, so it cancels only a weak attribute. With
    // e = 100, attacker 8 and target 1 the 60 goes back to 100, a critical makes it 200, and two
    // buffs of 25 leave 150 and then 112, as each step drops its fraction.
    if (noReduce && damage < e) damage = e;
    if (critical) damage = saturatedMultiply(damage, 2);
    for (const auto& buff : targetBuffs) {
        if (!buff || (buff->kind != Buff::kDamageDown && buff->kind != Buff::kGoad)) continue;
        const float cut = static_cast<float>(damage) * (static_cast<float>(buff->value) / 100.0f);
        damage = saturatedFromDouble(static_cast<double>(static_cast<float>(damage) - cut));
    }
    // Buffs worth more than 100 together with their own rounding could otherwise turn a blow into
    // healing.
    return std::max(damage, 0);
}

std::optional<size_t> selectTarget(int side, int slot, const std::vector<engine::RefPtr<Avator>>& party,
                                   const std::vector<engine::RefPtr<Avator>>& enemies, int lockedId)
{
    // Precedence is goad, then the locked enemy, then the preferred slot, then a random standing
    // one. Entries of both lists must not be null, since they are dereferenced unchecked.
    if (side == Avator::kPlayerSide) {
        if (enemies.empty()) return std::nullopt;
        std::vector<size_t> standing;
        std::optional<size_t> goad;
        for (size_t i = 0; i < enemies.size(); ++i) {
            if (enemies[i]->projectedHp < 1) continue;
            standing.push_back(i);
            // Overwritten on each match, so of several standing goaders the one with the highest
            // index draws the blow.
            if (hasBuff(*enemies[i], Buff::kGoad)) goad = i;
        }
        if (goad) return goad;
        // A lock on an enemy whose projected hp is used up is ignored, and the choice falls
        // through to the rules below.
        if (lockedId > 0)
            for (size_t i = 0; i < enemies.size(); ++i)
                if (enemies[i]->id == lockedId && enemies[i]->projectedHp > 0) return i;
        // With everyone projected to fall the blow still gets an index, drawn from the whole side;
        // this also keeps the last draw's range at one or more.
        if (standing.empty()) return engine::random32Modulo(static_cast<uint32_t>(enemies.size()));
        if (slot >= 0 && static_cast<size_t>(slot) < enemies.size()) return static_cast<size_t>(slot);
        return standing[engine::random32Modulo(static_cast<uint32_t>(standing.size()))];
    }
    if (party.empty()) return std::nullopt;
    std::vector<size_t> standing;
    std::optional<size_t> goad;
    for (size_t i = 0; i < party.size(); ++i) {
        // Party members must also not be flagged dead, a test the enemy loop does not make.
        if (party[i]->dead || party[i]->projectedHp <= 0) continue;
        standing.push_back(i);
        if (hasBuff(*party[i], Buff::kGoad)) goad = i;
    }
    if (goad) return goad;
    if (standing.empty()) return engine::random32Modulo(static_cast<uint32_t>(party.size()));
    if (slot >= 0 && static_cast<size_t>(slot) < party.size()) return static_cast<size_t>(slot);
    return standing[engine::random32Modulo(static_cast<uint32_t>(standing.size()))];
}

std::vector<std::string> answerChoices(const QuizData& quiz, int drop)
{
    std::vector<std::string> choices = quiz.answers;
    if (quiz.type == "multi") {
        choices.insert(choices.end(), quiz.wrongAnswers.begin(), quiz.wrongAnswers.end());
    } else if (quiz.type != "sort" && !choices.empty()) {
        const int count = static_cast<int>(choices.size());
        // Four choices with a drop of 5 clamp to 3 and leave one. The correct answer must be
        // first, so this has to run before shuffleChoices.
        drop = std::clamp(drop, 0, count - 1);
        choices.resize(static_cast<size_t>(count - drop));
    }
    return choices;
}

void shuffleChoices(std::vector<std::string>& choices, std::mt19937& generator)
{
    for (size_t i = 1; i < choices.size(); ++i) {
        const uint32_t range = static_cast<uint32_t>(i + 1);
        const uint32_t scale = 0xFFFFFFFFu / range;
        // Draws at or above the limit are rejected, because they would give some indices an extra
        // chance. For range 2 the scale is 2147483647 and the limit 4294967294, so two of the 2^32
        // values are redrawn; dividing by the scale then gives 0 or 1 equally often.
        const uint64_t limit = static_cast<uint64_t>(range) * scale;
        uint32_t drawn = 0;
        // Each draw is accepted with probability above one half, so this ends.
        do {
            drawn = static_cast<uint32_t>(generator());
        } while (drawn >= limit);
        std::swap(choices[i], choices[drawn / scale]);
    }
}

bool normalCorrect(const QuizData& quiz, const std::string& label)
{
    return !quiz.answers.empty() && label == quiz.answers.front();
}

bool multiCorrect(const QuizData& quiz, const std::vector<std::string>& labels, const std::vector<bool>& selected)
{
    if (quiz.answers.empty()) return false;
    for (size_t i = 0; i < labels.size(); ++i) {
        const bool isAnswer = std::find(quiz.answers.begin(), quiz.answers.end(), labels[i]) != quiz.answers.end();
        // A button without an entry in the selection counts as not chosen.
        const bool chosen = i < selected.size() && selected[i];
        if (isAnswer != chosen) return false;
    }
    return true;
}

bool sortCorrect(const QuizData& quiz, const std::vector<std::string>& labels, const std::vector<int>& order)
{
    if (quiz.answers.size() < 4 || order.size() < 4) return false;
    for (size_t j = 0; j < 4; ++j) {
        const int button = order[j];
        // Taps are numbered from 1, so order {3, 1, 4, 2} needs labels[2] to equal the first
        // answer. The range test must precede the indexing.
        if (button < 1 || static_cast<size_t>(button) > labels.size()) return false;
        if (labels[static_cast<size_t>(button - 1)] != quiz.answers[j]) return false;
    }
    return true;
}

std::string clockDigits(float timeLeft)
{
    char text[16];
    // 12.34 s gives "1234" and 5 s gives "0500". Four is only the minimum width: 100 s gives five
    // digits.
    std::snprintf(text, sizeof text, "%04d", saturatedFromDouble(std::floor(timeLeft * 100.0f)));
    return text;
}

engine::RefPtr<QuizData> takeQuestion(std::vector<engine::RefPtr<QuizData>>& list, size_t i)
{
    if (i >= list.size()) return nullptr;
    // The reference is taken before the slot is overwritten, or the question could be freed.
    // Taking the last entry assigns it to itself and then drops it.
    engine::RefPtr<QuizData> taken = list[i];
    list[i] = list.back();
    list.pop_back();
    return taken;
}

bool missionAchieved(const std::string& type, int value, const Tally& tally)
{
    const auto& party = tally.party;
    if (type == "turnlimit") return tally.turns <= value;
    if (type == "noskill") return tally.skillUses == 0;
    if (type == "useskill") return tally.skillUses >= value;
    if (type == "nodamege")
        return std::accumulate(tally.receiveDameges.begin(), tally.receiveDameges.end(), 0LL) == 0;
    if (type == "overdamege") {
        // An empty list has no largest element to dereference, so it counts as 0.
        const int largest = tally.attackDameges.empty() ? 0 : *std::max_element(tally.attackDameges.begin(), tally.attackDameges.end());
        return largest >= value;
    }
    if (type == "combo") return tally.maxCombo >= value;
    if (type == "speedanswer") {
        // Without answers the mean would divide by zero.
        if (tally.answerTimes.empty()) return false;
        // Times 2.9, 2.9 and 3.2 have a mean of 3. Summed as plainly widened floats they would
        // give about 3.00000008 and miss a limit of 3; the small tolerance covers what rounding
        // the double sum leaves.
        const double sum = std::accumulate(tally.answerTimes.begin(), tally.answerTimes.end(), 0.0,
                                           [](double s, float t) { return s + shortestDouble(t); });
        return sum / static_cast<double>(tally.answerTimes.size()) <= value + 1e-9;
    }
    if (type == "nodead") return std::none_of(party.begin(), party.end(), [](const auto& m) { return m.dead; });
    if (type == "memberlimit") return std::all_of(party.begin(), party.end(), [value](const auto& m) { return m.rarity <= value; });
    if (type == "attribute")
        return std::all_of(party.begin(), party.end(), [value](const auto& m) { return (m.attribute & value) != 0; });
    if (type == "levellimit") {
        // The mean of no levels is no evidence of a low level.
        if (party.empty()) return false;
        const double sum = std::accumulate(party.begin(), party.end(), 0.0, [](double s, const auto& m) { return s + m.level; });
        return sum / static_cast<double>(party.size()) <= value;
    }
    // True also when no quiz result was recorded, as all_of holds for an empty list.
    if (type == "allcorrect")
        return std::all_of(tally.quizResults.begin(), tally.quizResults.end(), [](bool right) { return right; });
    // An unknown mission type counts as not achieved.
    return false;
}

void setResult(std::vector<Result>& results, const std::string& quizId, bool bout, int value)
{
    // Replacing in place keeps each id once, which matters because clearDataText writes ids as
    // object keys.
    for (Result& result : results) {
        if (result.quizId == quizId) {
            result.bout = bout;
            result.value = value;
            return;
        }
    }
    results.push_back({quizId, bout, value});
}

std::string clearDataText(const std::vector<Result>& results, const std::vector<std::string>* missionFlg)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("clearData");
    writer.StartObject();
    for (const Result& result : results) {
        writer.Key(result.quizId.c_str(), static_cast<rapidjson::SizeType>(result.quizId.size()));
        // A question "7" answered rightly and a bout "b" that went left give
        // {"clearData":{"7":true,"b":0}}.
        if (result.bout)
            writer.Int(result.value);
        else
            writer.Bool(result.value != 0);
    }
    writer.EndObject();
    // A null pointer leaves the key out, while an empty list still writes an empty object.
    if (missionFlg) {
        writer.Key("missionFlg");
        writer.StartObject();
        for (const std::string& key : *missionFlg) {
            writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
            writer.Bool(true);
        }
        writer.EndObject();
    }
    writer.EndObject();
    return buffer.GetString();
}

std::string analysisDataText(const std::vector<float>& answerTimes, const std::vector<int>& attackDameges,
                             const std::vector<int>& receiveDameges, bool noDead, int combo)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("answerTimes");
    writer.StartArray();
    // Widening the float directly would write 3.0999999046325684 for 3.1.
    for (float time : answerTimes) writer.Double(shortestDouble(time));
    writer.EndArray();
    writer.Key("attackDameges");
    writer.StartArray();
    for (int damage : attackDameges) writer.Int(damage);
    writer.EndArray();
    writer.Key("receiveDameges");
    writer.StartArray();
    for (int damage : receiveDameges) writer.Int(damage);
    writer.EndArray();
    writer.Key("nodead_clear");
    writer.Bool(noDead);
    writer.Key("combo");
    writer.Int(combo);
    writer.EndObject();
    return buffer.GetString();
}

} // namespace battle

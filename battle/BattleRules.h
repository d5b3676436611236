#pragma once

#include "engine/Ref.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

class Avator;
class Buff;
class Mission;
class QuizData;

// The battle's arithmetic, apart from the screen: damage, targeting, answers, missions and
// the report texts. Every sum that a server number can push past 32 bits saturates.
namespace battle {

int saturatedAdd(int a, int b);
int saturatedMultiply(int a, int b);
// Truncates toward zero and clamps to 32 bits; NaN gives 0.
int saturatedFromDouble(double value);
// ⌊value ÷ maximum × 100⌋ in single precision; 0 when the maximum is 0.
int hpPercent(int value, int maximum);

// The damage of base value e by the attacker's attribute against the target's (the best
// factor over the target's bits); e when either attribute is 0.
int attributeDamage(int e, int attackerAttribute, int targetAttribute);

// One target's damage: attribute factor, the no-reduction floor, the critical doubling,
// then every reducing buff (kinds 10 and 11) of the target in order; never below 0.
int blowDamage(int e, int attackerAttribute, int targetAttribute, bool noReduce, bool critical,
               const std::vector<engine::RefPtr<Buff>>& targetBuffs);

// The target of a blow: the index into `enemies` (side 1 attacks) or `party` (side 2), or
// none when that side is empty. `slot` −1 means no preference; `lockedId` is the enemy the
// player marked (−1 none).
std::optional<size_t> selectTarget(int side, int slot, const std::vector<engine::RefPtr<Avator>>& party,
                                   const std::vector<engine::RefPtr<Avator>>& enemies, int lockedId);

// The answer buttons' texts before the shuffle: every answer, the wrong ones of a "multi"
// question after them, and for a "normal" question the last `drop` choices left out (drop
// is kept within 0..count − 1, so the correct first choice always stays).
std::vector<std::string> answerChoices(const QuizData& quiz, int drop);
// Fisher–Yates with the unbiased draw of j in 0..i.
void shuffleChoices(std::vector<std::string>& choices, std::mt19937& generator);
// "normal": the label is the first answer. A question without answers is never right.
bool normalCorrect(const QuizData& quiz, const std::string& label);
// "multi": exactly the answers are selected (labels and selections by button).
bool multiCorrect(const QuizData& quiz, const std::vector<std::string>& labels, const std::vector<bool>& selected);
// "sort": the buttons tapped (1 to 4) show the answers in order. Fewer than four answers or
// taps is never right.
bool sortCorrect(const QuizData& quiz, const std::vector<std::string>& labels, const std::vector<int>& order);

// The clock's digits: "%04d" of ⌊time left × 100⌋, and whether they are red (5 s or less).
std::string clockDigits(float timeLeft);
inline bool clockRed(float timeLeft) { return timeLeft <= 5.0f; }

// Takes question i out of the list: the last one moves into its place.
engine::RefPtr<QuizData> takeQuestion(std::vector<engine::RefPtr<QuizData>>& list, size_t i);

// What the end of a cleared stage knows for the missions.
struct Tally {
    int turns = 0;
    int skillUses = 0;
    int maxCombo = 0;
    std::vector<int> attackDameges;
    std::vector<int> receiveDameges;
    std::vector<float> answerTimes;
    // Party members: rarity, effective attribute, level, dead.
    struct Member {
        int rarity = 0;
        int attribute = 0;
        int level = 0;
        bool dead = false;
    };
    std::vector<Member> party;
    // Quiz results only (bout entries do not count).
    std::vector<bool> quizResults;
};
bool missionAchieved(const std::string& type, int value, const Tally& tally);

// One entry of the results: a quiz question (true/false) or a bout (0 left, 1 right).
struct Result {
    std::string quizId;
    bool bout = false;
    int value = 0;
};
// Sets or replaces the entry of the id, keeping the order of first appearance.
void setResult(std::vector<Result>& results, const std::string& quizId, bool bout, int value);

// The "clearData" text; `missionFlg` is written (possibly empty) only when given.
std::string clearDataText(const std::vector<Result>& results, const std::vector<std::string>* missionFlg);
// The "analysisData" text.
std::string analysisDataText(const std::vector<float>& answerTimes, const std::vector<int>& attackDameges,
                             const std::vector<int>& receiveDameges, bool noDead, int combo);

} // namespace battle

#include <algorithm>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/BossBattles.h"
#include "server/core/Command.h"
#include "server/core/Experience.h"
#include "server/core/GameContent.h"
#include "server/core/RequestFields.h"
#include "server/core/ServerError.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

const char* const kBadRequest = "リクエストが正しくありません。";
const char* const kNoArea = "このエリアには入れません。";
const char* const kNoBattle = "バトルが見つかりません。";

// Each refill the client asks for when it holds fewer than five; the first hand-out is as large.
constexpr size_t kQuestionsPerHandOut = 5;
constexpr int64_t kContinueKeys = 5;
constexpr int64_t kMaxId = 2147483647; // ids travel as the client's 32-bit integers

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

rapidjson::Value parsed(const std::string& json, Allocator& allocator) {
    rapidjson::Document doc(&allocator);
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) throw ServerError("the battle catalog holds broken JSON");
    rapidjson::Value value;
    value.CopyFrom(doc, allocator);
    return value;
}

bool hasFlag(Session& db, const Account& account, const std::string& flag) {
    return !db.query("SELECT 1 FROM clear_flags WHERE account_id = $1 AND flag = $2", {account.rowId, flag}).empty();
}

std::string clearFlag(const BattleArea& area) { return area.map + "_" + area.areaId + "_clear"; }

// The area when this player may fight there: a battle of the content, shown on his map (no earlier
// area, or one of them cleared) and unlocked. Test battles open only under the test switch.
const BattleArea& reachableArea(CommandContext& ctx, const std::string& areaId) {
    const BattleArea* area = ctx.content.battles.area(areaId);
    if (!area || (area->hostile && !ctx.content.testControl) || area->map == kBossMap) throw CommandFailure(kNoArea);
    if (area->hostile) return *area;
    if (!area->previous.empty()) {
        bool shown = false;
        for (const auto& previous : area->previous) {
            shown = shown || hasFlag(ctx.db, ctx.account, area->map + "_" + previous + "_clear");
        }
        if (!shown) throw CommandFailure(kNoArea);
    }
    if (area->locked && !hasFlag(ctx.db, ctx.account, area->areaId + "_unlock")) throw CommandFailure(kNoArea);
    return *area;
}

// The questions handed out in one battle: the report may name only these. Kept with the battle
// as a comma-separated list of catalog keys, each once, so it stays as short as the area's lists.
class HandedOut {
public:
    explicit HandedOut(const std::string& stored = {}) {
        size_t start = 0;
        while (start < stored.size()) {
            const size_t comma = std::min(stored.find(',', start), stored.size());
            keys_.insert(parseInteger(std::string_view(stored).substr(start, comma - start)));
            start = comma + 1;
        }
    }
    void add(int64_t key) { keys_.insert(key); }
    const std::set<int64_t>& keys() const { return keys_; }
    std::string text() const {
        std::string out;
        for (const int64_t key : keys_) out += (out.empty() ? "" : ",") + std::to_string(key);
        return out;
    }

private:
    std::set<int64_t> keys_;
};

// The next `count` questions of `list` from position `next` on, wrapping round.
rapidjson::Value handOut(CommandContext& ctx, HandedOut& handed, const std::vector<int64_t>& list, int64_t& next,
                         size_t count) {
    rapidjson::Value out(rapidjson::kArrayType);
    for (size_t i = 0; i < count && !list.empty(); ++i) {
        const int64_t key = list[static_cast<size_t>(next) % list.size()];
        next = (next + 1) % static_cast<int64_t>(list.size());
        handed.add(key);
        out.PushBack(parsed(ctx.content.battles.question(key)->json, ctx.allocator()), ctx.allocator());
    }
    return out;
}

void battleStart(CommandContext& ctx) {
    const auto boss = startBossBattle(ctx);
    const BattleArea& area = boss ? *boss->area : reachableArea(ctx, requireString(ctx.request, "areaId"));
    const int64_t partyIdx = requireInteger(ctx.request, "partyIdx", 0, 2);
    const int64_t extraMember = requireInteger(ctx.request, "extraMember", 0, kMaxId);

    const Rows leader = ctx.db.query(
        "SELECT p.avator_id FROM party_slots p JOIN avators a ON a.id = p.avator_id AND a.account_id = p.account_id "
        "WHERE p.account_id = $1 AND p.party = $2 AND p.slot = 0",
        {ctx.account.rowId, partyIdx});
    if (leader.empty()) throw CommandFailure("パーティにリーダーがいません。");
    int64_t supportMember = 0;
    if (extraMember != 0) {
        // Only a character of the members offered last may come along.
        const Rows offered = ctx.db.query("SELECT member_id FROM member_offers WHERE account_id = $1 AND avator_id = $2",
                                          {ctx.account.rowId, extraMember});
        if (offered.empty()) throw CommandFailure("サポートメンバーが見つかりません。");
        supportMember = offered[0].integer(0);
    }

    int64_t nextNormal = 0, nextHard = 0, nextMajority = 0;
    HandedOut handed;
    auto& allocator = ctx.allocator();
    rapidjson::Value quizData = handOut(ctx, handed, area.normal, nextNormal, kQuestionsPerHandOut);
    rapidjson::Value hardQuiz = handOut(ctx, handed, area.hard, nextHard, kQuestionsPerHandOut);
    rapidjson::Value majority = handOut(ctx, handed, area.majority, nextMajority, area.majority.size());
    const Rows inserted = ctx.db.query(
        "INSERT INTO battles (account_id, area_id, party_idx, support_avator, support_member, next_normal, next_hard, "
        "quizzes, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) RETURNING id",
        {ctx.account.rowId, area.areaId, partyIdx, extraMember, supportMember, nextNormal, nextHard, handed.text(), now()});
    const int64_t battleId = inserted[0].integer(0);
    if (battleId > kMaxId) throw ServerError("battle numbers have run past the client's integer range");
    if (boss) recordBossBattle(ctx, battleId, *boss);

    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("battleDat", parsed(area.battleDat, allocator), allocator);
    ctx.reply.AddMember("battleId", battleId, allocator);
    ctx.reply.AddMember("quizData", quizData, allocator);
    ctx.reply.AddMember("hardQuiz", hardQuiz, allocator);
    ctx.reply.AddMember("majority", majority, allocator);
}

struct BattleRow {
    int64_t id = 0;
    std::string areaId;
    int64_t partyIdx = 0;
    int64_t nextNormal = 0;
    int64_t nextHard = 0;
    std::string quizzes;
    bool ended = false;
    std::string result;
};

std::optional<BattleRow> readBattle(const Rows& rows) {
    if (rows.empty()) return std::nullopt;
    const auto r = rows[0];
    return BattleRow{r.integer(0), r.text(1),      r.integer(2),  r.integer(3),
                     r.integer(4), r.text(5),      !r.isNull(6),  r.isNull(6) ? std::string() : r.text(6)};
}

constexpr const char* kBattleColumns =
    "SELECT id, area_id, party_idx, next_normal, next_hard, quizzes, result FROM battles ";

void requestQuizData(CommandContext& ctx) {
    const std::string areaId = requireString(ctx.request, "areaId");
    const std::string type = requireString(ctx.request, "type");
    if (type != "normal" && type != "hard") throw CommandFailure(kBadRequest);
    const auto battle = readBattle(ctx.db.query(
        std::string(kBattleColumns) + "WHERE account_id = $1 AND area_id = $2 AND result IS NULL ORDER BY id DESC LIMIT 1",
        {ctx.account.rowId, areaId}));
    const BattleArea* area = ctx.content.battles.area(areaId);
    if (!battle || !area) throw CommandFailure(kNoBattle);
    const bool hard = type == "hard";
    int64_t next = hard ? battle->nextHard : battle->nextNormal;
    HandedOut handed(battle->quizzes);
    rapidjson::Value quizData = handOut(ctx, handed, hard ? area->hard : area->normal, next, kQuestionsPerHandOut);
    ctx.db.run(hard ? "UPDATE battles SET next_hard = $1, quizzes = $2 WHERE id = $3"
                    : "UPDATE battles SET next_normal = $1, quizzes = $2 WHERE id = $3",
               {next, handed.text(), battle->id});
    ctx.reply.AddMember("quizData", quizData, ctx.allocator());
}

// A JSON text field of the report that must hold an object.
rapidjson::Document reportObject(const rapidjson::Value& request, const char* key) {
    const std::string json = requireString(request, key);
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) throw CommandFailure(kBadRequest);
    return doc;
}

bool isNumberList(const rapidjson::Value& object, const char* key) {
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) return true;
    if (!it->value.IsArray()) return false;
    for (const auto& v : it->value.GetArray()) {
        if (!v.IsNumber()) return false;
    }
    return true;
}

// The results may name only questions handed out in this battle: true/false for a question, the
// chosen side 0 or 1 for a majority question (a bout). Anything else is no report of this battle.
void checkResults(CommandContext& ctx, const BattleRow& battle, const rapidjson::Document& clearData) {
    const auto results = clearData.FindMember("clearData");
    if (results == clearData.MemberEnd() || !results->value.IsObject()) throw CommandFailure(kBadRequest);
    const BattleArea* area = ctx.content.battles.area(battle.areaId);
    // The start hands out the area's whole majority list, and "requestMajority" the same again.
    std::set<int64_t> questions, bouts;
    auto quizIdOf = [&](int64_t key) {
        const CatalogQuestion* question = ctx.content.battles.question(key);
        return question ? question->quizId : std::nullopt;
    };
    for (const int64_t key : area ? area->majority : std::vector<int64_t>{}) {
        if (const auto quizId = quizIdOf(key)) bouts.insert(*quizId);
    }
    const HandedOut handed(battle.quizzes);
    for (const int64_t key : handed.keys()) {
        const auto quizId = quizIdOf(key);
        if (quizId && !bouts.count(*quizId)) questions.insert(*quizId);
    }
    for (const auto& entry : results->value.GetObject()) {
        int64_t quizId = 0;
        try {
            quizId = parseInteger(std::string_view(entry.name.GetString(), entry.name.GetStringLength()));
        } catch (const ServerError&) {
            throw CommandFailure(kBadRequest);
        }
        const auto& value = entry.value;
        const bool side = value.IsInt() && (value.GetInt() == 0 || value.GetInt() == 1);
        const bool fits = (value.IsBool() && questions.count(quizId)) || (side && bouts.count(quizId));
        if (!fits) throw CommandFailure(kBadRequest);
    }
}

// "Every answer right" judged from the report's own results: a bout entry (the side chosen, an
// integer) is no answer, so it neither spoils nor earns it.
bool everyAnswerRight(const rapidjson::Value& request) {
    const auto it = request.FindMember("clearData");
    if (it == request.MemberEnd() || !it->value.IsString()) return false;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(it->value.GetString(), it->value.GetStringLength());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("clearData") || !doc["clearData"].IsObject()) return false;
    for (const auto& entry : doc["clearData"].GetObject()) {
        if (entry.value.IsFalse()) return false;
    }
    return true;
}

void checkAnalysis(const rapidjson::Document& analysis) {
    for (const char* key : {"answerTimes", "attackDameges", "receiveDameges"}) {
        if (!isNumberList(analysis, key)) throw CommandFailure(kBadRequest);
    }
}

// The mission flags of this area the report claims; keys of other areas or types are not granted.
std::vector<std::string> missionFlags(const rapidjson::Value& request, const BattleArea& area) {
    std::vector<std::string> flags;
    const auto it = request.FindMember("missionFlg");
    if (it == request.MemberEnd()) return flags;
    if (!it->value.IsObject()) throw CommandFailure(kBadRequest);
    std::set<std::string> known = {area.areaId + "_complete_mission"};
    for (const auto& type : area.missions) known.insert(area.areaId + "_" + type + "_mission");
    for (const auto& flag : it->value.GetObject()) {
        const std::string key(flag.name.GetString(), flag.name.GetStringLength());
        if (flag.value.IsTrue() && known.count(key)) flags.push_back(key);
    }
    // A wrong answer in the results cannot have earned the all-correct mission.
    const std::string allCorrect = area.areaId + "_allcorrect_mission";
    if (std::count(flags.begin(), flags.end(), allCorrect) > 0 && !everyAnswerRight(request)) {
        flags.erase(std::remove(flags.begin(), flags.end(), allCorrect), flags.end());
    }
    return flags;
}

void optionalCount(const rapidjson::Value& request, const char* key) {
    if (request.HasMember(key)) requireInteger(request, key, 0, kMaxId);
}

// What a cleared stage gives: the area's rings and experience and the drops of its enemies.
struct Rewards {
    int64_t ring = 0;
    int64_t key = 0;
    int64_t exp = 0;
    std::vector<int64_t> items;
};

Rewards rewardsOf(const BattleArea& area) {
    Rewards rewards{area.rewardRing, 0, area.rewardExp, {}};
    for (const auto& drop : area.drops) {
        if (drop.kind == "ring") rewards.ring += drop.amount;
        if (drop.kind == "key") rewards.key += drop.amount;
        if (drop.kind == "item") {
            for (int64_t i = 0; i < drop.amount && i < 99; ++i) rewards.items.push_back(drop.itemId);
        }
    }
    return rewards;
}

// The reply members of the report that do not depend on the player's state: kept with the
// battle, so that a repeated report gets exactly the first answer.
std::string resultJson(bool cleared, const Rewards& rewards) {
    rapidjson::Document result(rapidjson::kObjectType);
    auto& allocator = result.GetAllocator();
    result.AddMember("questComplete", rapidjson::Value(rapidjson::kArrayType), allocator);
    rapidjson::Value messages(rapidjson::kArrayType);
    if (cleared) {
        result.AddMember("resultRing", rewards.ring, allocator);
        auto add = [&](const std::string& message) { messages.PushBack(text(message, allocator), allocator); };
        add("リングを" + std::to_string(rewards.ring) + "個手に入れました。");
        if (rewards.exp > 0) add("パーティの仲間が経験値を" + std::to_string(rewards.exp) + "獲得しました。");
        if (rewards.key > 0) add("鍵を" + std::to_string(rewards.key) + "個手に入れました。");
        if (!rewards.items.empty()) add("アイテムを" + std::to_string(rewards.items.size()) + "個手に入れました。\nプレゼントボックスに届いています。");
    }
    result.AddMember("message", messages, allocator);
    return envelope::writeCompactJson(result);
}

void addResult(CommandContext& ctx, const std::string& result) {
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    rapidjson::Value members = parsed(result, ctx.allocator());
    for (auto& member : members.GetObject()) ctx.reply.AddMember(member.name, member.value, ctx.allocator());
}

void stageEnd(CommandContext& ctx) {
    const int64_t battleId = requireInteger(ctx.request, "battleId", 1, kMaxId);
    const auto battle = readBattle(
        ctx.db.query(std::string(kBattleColumns) + "WHERE id = $1 AND account_id = $2", {battleId, ctx.account.rowId}));
    if (!battle) throw CommandFailure(kNoBattle);
    // A report sent again (its reply was lost) gets the first answer and changes nothing.
    if (battle->ended) return addResult(ctx, battle->result);

    const int64_t status = requireInteger(ctx.request, "status", 1, 9);
    if (status != 1 && status != 9) throw CommandFailure(kBadRequest);
    checkResults(ctx, *battle, reportObject(ctx.request, "clearData"));
    checkAnalysis(reportObject(ctx.request, "analysisData"));
    optionalCount(ctx.request, "use_sp_skill");
    optionalCount(ctx.request, "use_weapon_skill");
    const BattleArea* area = ctx.content.battles.area(battle->areaId);
    if (!area) throw CommandFailure(kNoBattle);
    const bool cleared = status == 9;
    const auto missions = cleared ? missionFlags(ctx.request, *area) : std::vector<std::string>{};
    const Rewards rewards = cleared ? rewardsOf(*area) : Rewards{};
    const std::string result = resultJson(cleared, rewards);

    // The battle row decides: only the report that closes it grants anything.
    if (ctx.db.run("UPDATE battles SET status = $1, result = $2 WHERE id = $3 AND result IS NULL",
                   {status, result, battle->id}) != 1) {
        throw TransientError("the battle was closed meanwhile");
    }
    if (cleared) {
        ctx.db.run("UPDATE accounts SET ring = ring + $1, key_count = key_count + $2 WHERE id = $3",
                   {rewards.ring, rewards.key, ctx.account.rowId});
        for (const int64_t item : rewards.items) {
            ctx.db.run("INSERT INTO presents (account_id, kind, amount, message, item_id, created_at) "
                       "VALUES ($1, 'item', 1, $2, $3, $4)",
                       {ctx.account.rowId, "バトルで手に入れたアイテム", item, now()});
        }
        grantPartyExperience(ctx.db, ctx.account.rowId, battle->partyIdx, rewards.exp);
        std::vector<std::string> flags = missions;
        flags.push_back(clearFlag(*area));
        for (const auto& flag : flags) {
            ctx.db.run("INSERT INTO clear_flags (account_id, flag) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                       {ctx.account.rowId, flag});
        }
    }
    endBossBattle(ctx, battle->id, *area, cleared);
    addResult(ctx, result);
}

// A bout asks for more majority questions when the battle has used up its own. The request names
// no battle: they come for the player's newest open one, the whole majority list of its area.
void requestMajority(CommandContext& ctx) {
    const auto battle = readBattle(ctx.db.query(
        std::string(kBattleColumns) + "WHERE account_id = $1 AND result IS NULL ORDER BY id DESC LIMIT 1",
        {ctx.account.rowId}));
    const BattleArea* area = battle ? ctx.content.battles.area(battle->areaId) : nullptr;
    if (!area || area->majority.empty()) throw CommandFailure(kNoBattle);
    // The start handed this list out already, so nothing needs recording.
    HandedOut handed;
    int64_t next = 0;
    rapidjson::Value majority = handOut(ctx, handed, area->majority, next, area->majority.size());
    ctx.reply.AddMember("majority", majority, ctx.allocator());
}

void battleContinue(CommandContext& ctx) {
    const int64_t battleId = requireInteger(ctx.request, "battleId", 1, kMaxId);
    const auto battle = readBattle(
        ctx.db.query(std::string(kBattleColumns) + "WHERE id = $1 AND account_id = $2", {battleId, ctx.account.rowId}));
    if (!battle) throw CommandFailure(kNoBattle);
    if (battle->ended) throw CommandFailure("このバトルはすでに終わっています。");
    if (ctx.db.run("UPDATE accounts SET key_count = key_count - $1 WHERE id = $2 AND key_count >= $1",
                   {kContinueKeys, ctx.account.rowId}) != 1) {
        throw CommandFailure("鍵が足りません。");
    }
    ctx.db.run("UPDATE battles SET continues = continues + 1 WHERE id = $1", {battle->id});
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// The support members for the next battle; the offer is kept, since "battleStart" names one of
// them only by its character's id.
void extraMember(CommandContext& ctx) {
    auto& allocator = ctx.allocator();
    ctx.db.run("DELETE FROM member_offers WHERE account_id = $1", {ctx.account.rowId});
    rapidjson::Value members(rapidjson::kArrayType);
    for (const auto& member : ctx.content.battles.members()) {
        ctx.db.run("INSERT INTO member_offers (account_id, avator_id, member_id) VALUES ($1, $2, $3)",
                   {ctx.account.rowId, member.avatorId, member.memberId});
        rapidjson::Value row(rapidjson::kArrayType);
        row.PushBack(member.memberId, allocator);
        row.PushBack(text(member.name, allocator), allocator);
        row.PushBack(0, allocator); // sample players never accept, so they are never friends
        row.PushBack(member.secondsSinceLogin, allocator);
        row.PushBack(parsed(member.avatorJson, allocator), allocator);
        row.PushBack(member.organization, allocator);
        row.PushBack(member.memberId, allocator);
        members.PushBack(row, allocator);
    }
    ctx.reply.AddMember("member", members, allocator);
}

} // namespace

void registerBattleCommands(CommandTable& table) {
    table.add("battleStart", {true, battleStart});
    table.add("requestQuizData", {true, requestQuizData});
    table.add("requestMajority", {true, requestMajority, Access::Read});
    table.add("stageEnd", {true, stageEnd});
    table.add("battleContinue", {true, battleContinue});
    table.add("extraMember", {true, extraMember});
}

} // namespace server

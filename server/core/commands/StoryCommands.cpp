#include <algorithm>
#include <ctime>
#include <string>

#include <rapidjson/document.h>

#include "server/core/Belongings.h"
#include "server/core/Command.h"
#include "server/core/GameContent.h"
#include "server/core/LotteryCatalog.h"
#include "server/core/RequestFields.h"
#include "server/core/SupportOffers.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

constexpr size_t kMaxAreaIdLength = 64;
constexpr int64_t kTrapCoolDown = 1800;
constexpr const char* kTrapItem = "item_event_trap";
const char* const kNoArea = "このエリアには入れません。";
const char* const kLocked = "このエリアはまだ解放されていません。";
const char* const kNotLocked = "このエリアは解放済みです。";
const char* const kConditions = "解放の条件を満たしていません。";
const char* const kNoTrap = "罠を持っていません。";
const char* const kTrapCooling = "罠はまだ使えません。";

rapidjson::Value text(const std::string& value, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Quest areas are named "<map>_<number>" ("Bras_0012"); the map is everything before the last
// "_". The id becomes part of a stored flag, so anything else is refused.
std::string mapOfArea(const std::string& areaId) {
    const auto cut = areaId.rfind('_');
    const bool wellFormed =
        areaId.size() <= kMaxAreaIdLength && cut != std::string::npos && cut > 0 && cut + 1 < areaId.size() &&
        std::all_of(areaId.begin(), areaId.begin() + static_cast<std::ptrdiff_t>(cut),
                    [](char c) { return isWordCharacter(c) || c == '_'; }) &&
        std::all_of(areaId.begin() + static_cast<std::ptrdiff_t>(cut) + 1, areaId.end(),
                    [](char c) { return c >= '0' && c <= '9'; });
    if (!wellFormed) throw CommandFailure("エリアが見つかりません。");
    return areaId.substr(0, cut);
}

void setFlag(CommandContext& ctx, const std::string& flag) {
    ctx.db.run("INSERT INTO clear_flags (account_id, flag) VALUES ($1, $2) ON CONFLICT DO NOTHING",
               {ctx.account.rowId, flag});
}

bool hasFlag(CommandContext& ctx, const std::string& flag) {
    return !ctx.db.query("SELECT 1 FROM clear_flags WHERE account_id = $1 AND flag = $2", {ctx.account.rowId, flag})
                .empty();
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// The area of the content's quest maps when this player sees it on his map: no earlier area,
// or one of them cleared. The map names the area, so the request cannot pick the map.
const QuestArea& shownArea(CommandContext& ctx, const std::string& areaId) {
    mapOfArea(areaId);
    const QuestArea* area = ctx.content.maps.area(areaId);
    if (!area) throw CommandFailure(kNoArea);
    bool shown = area->previous.empty();
    for (const auto& previous : area->previous) shown = shown || hasFlag(ctx, area->map + "_" + previous + "_clear");
    if (!shown) throw CommandFailure(kNoArea);
    return *area;
}

// An owned character of a kind in the targets whose record element `index` reaches `minimum`.
bool ownsCharacter(CommandContext& ctx, const UnlockCondition& condition, size_t index, int64_t minimum) {
    const Rows rows = ctx.db.query("SELECT base_id, record FROM avators WHERE account_id = $1", {ctx.account.rowId});
    for (const auto& row : rows) {
        if (std::find(condition.targets.begin(), condition.targets.end(), row.integer(0)) == condition.targets.end()) continue;
        if (index == 0) return true;
        rapidjson::Document record;
        const std::string text = row.text(1);
        record.Parse(text.c_str(), text.size());
        if (record.HasParseError() || !record.IsArray() || record.Size() <= index || !record[index].IsNumber()) continue;
        if (record[index].GetDouble() >= static_cast<double>(minimum)) return true;
    }
    return false;
}

// The same conditions the unlock window shows, judged on what the server holds. Event points
// live with the events, which this server does not run yet: such a condition is not met.
bool conditionMet(CommandContext& ctx, const UnlockCondition& condition) {
    if (condition.type == "ring") {
        const Rows rows = ctx.db.query("SELECT ring FROM accounts WHERE id = $1", {ctx.account.rowId});
        return !rows.empty() && rows[0].integer(0) >= condition.amount;
    }
    if (condition.type == "avator") return ownsCharacter(ctx, condition, 0, 0);
    if (condition.type == "level") return ownsCharacter(ctx, condition, 3, condition.amount);
    if (condition.type == "overlimit") return ownsCharacter(ctx, condition, 6, condition.amount);
    if (condition.type == "awake") return ownsCharacter(ctx, condition, 26, condition.amount);
    return false;
}

// A story-only area was read: it counts as cleared, so the areas after it appear on the map.
void noBattleBlockRead(CommandContext& ctx) {
    const std::string areaId = requireString(ctx.request, "areaId");
    const QuestArea& area = shownArea(ctx, areaId);
    if (area.battle) throw CommandFailure(kNoArea);
    if (area.hasLock && !hasFlag(ctx, areaId + "_unlock")) throw CommandFailure(kLocked);
    ctx.db.needWrite();
    setFlag(ctx, area.map + "_" + areaId + "_clear");
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    if (!area.message.empty()) ctx.reply.AddMember("message", text(area.message, ctx.allocator()), ctx.allocator());
}

// The player unlocks a locked area whose every condition holds.
void unlockStory(CommandContext& ctx) {
    const std::string areaId = requireString(ctx.request, "areaId");
    const QuestArea& area = shownArea(ctx, areaId);
    if (!area.hasLock) throw CommandFailure(kNotLocked);
    for (const auto& condition : area.lock)
        if (!conditionMet(ctx, condition)) throw CommandFailure(kConditions);
    ctx.db.needWrite();
    setFlag(ctx, areaId + "_unlock");
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("areaId", text(areaId, ctx.allocator()), ctx.allocator());
}

// Sets a trap before a raid boss: one trap item, then a cool-down before the next.
void useTrap(CommandContext& ctx) {
    int64_t trapId = -1;
    for (const auto& [id, kind] : lotteryCatalog().items)
        if (kind.name == kTrapItem) trapId = id;
    if (trapId < 0 || itemCount(ctx.db, ctx.account, trapId) < 1) throw CommandFailure(kNoTrap);
    const Rows rows = ctx.db.query("SELECT last_use_trap FROM accounts WHERE id = $1", {ctx.account.rowId});
    const int64_t time = now();
    if (rows.empty() || rows[0].integer(0) + kTrapCoolDown > time) throw CommandFailure(kTrapCooling);
    ctx.db.needWrite();
    grantItem(ctx.db, ctx.account, trapId, -1);
    ctx.db.run("UPDATE accounts SET last_use_trap = $1 WHERE id = $2", {time, ctx.account.rowId});
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// Test switch only: puts an account into a state the quest map tests start from (the time of
// the last trap, rings, clear flags, trap items), which playing there would take minutes to reach;
// or one to which the battle start offers no support members.
void testQuestState(CommandContext& ctx) {
    if (!ctx.content.testControl) throw CommandFailure("unknown mode");
    ctx.db.needWrite();
    if (auto it = ctx.request.FindMember("lastUseTrap"); it != ctx.request.MemberEnd() && it->value.IsInt64())
        ctx.db.run("UPDATE accounts SET last_use_trap = $1 WHERE id = $2", {it->value.GetInt64(), ctx.account.rowId});
    if (auto it = ctx.request.FindMember("lastUseTrapAgo"); it != ctx.request.MemberEnd() && it->value.IsInt64())
        ctx.db.run("UPDATE accounts SET last_use_trap = $1 WHERE id = $2", {now() - it->value.GetInt64(), ctx.account.rowId});
    if (auto it = ctx.request.FindMember("ring"); it != ctx.request.MemberEnd() && it->value.IsInt64())
        ctx.db.run("UPDATE accounts SET ring = $1 WHERE id = $2", {it->value.GetInt64(), ctx.account.rowId});
    if (auto it = ctx.request.FindMember("flags"); it != ctx.request.MemberEnd() && it->value.IsArray())
        for (const auto& flag : it->value.GetArray())
            if (flag.IsString()) setFlag(ctx, flag.GetString());
    if (auto it = ctx.request.FindMember("traps"); it != ctx.request.MemberEnd() && it->value.IsInt64())
        for (const auto& [id, kind] : lotteryCatalog().items)
            if (kind.name == kTrapItem) grantItem(ctx.db, ctx.account, id, it->value.GetInt64());
    if (auto it = ctx.request.FindMember("noSupport"); it != ctx.request.MemberEnd() && it->value.IsBool())
        setOffersNobody(ctx.account.userId, it->value.GetBool());
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

} // namespace

void registerStoryCommands(CommandTable& table) {
    table.add("noBattleBlockRead", {true, noBattleBlockRead});
    table.add("unlockStory", {true, unlockStory});
    table.add("useTrap", {true, useTrap});
    table.add("testQuestState", {true, testQuestState});
}

} // namespace server

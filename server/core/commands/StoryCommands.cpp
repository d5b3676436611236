#include <algorithm>
#include <string>

#include "server/core/Command.h"
#include "server/core/RequestFields.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

constexpr size_t kMaxAreaIdLength = 64;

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

// A story-only area was read: it counts as cleared, so the areas after it appear on the map.
void noBattleBlockRead(CommandContext& ctx) {
    const std::string areaId = requireString(ctx.request, "areaId");
    setFlag(ctx, mapOfArea(areaId) + "_" + areaId + "_clear");
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// The player unlocked a locked area; the client checked its conditions before asking.
void unlockStory(CommandContext& ctx) {
    const std::string areaId = requireString(ctx.request, "areaId");
    mapOfArea(areaId);
    setFlag(ctx, areaId + "_unlock");
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    ctx.reply.AddMember("areaId", rapidjson::Value(areaId.c_str(), static_cast<rapidjson::SizeType>(areaId.size()), ctx.allocator()),
                        ctx.allocator());
}

} // namespace

void registerStoryCommands(CommandTable& table) {
    table.add("noBattleBlockRead", {true, noBattleBlockRead});
    table.add("unlockStory", {true, unlockStory});
}

} // namespace server

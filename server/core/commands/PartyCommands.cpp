/*
 * Changes characters, weapons and parties: training adds experience, awake adds an awakening and
 * partyChange replaces the party line-up. The first two share one path: loadTarget reads and
 * checks the record, the command tests its limits, spend takes the price, and store writes the
 * changed record back. A Layout tells them where each number sits, so the same code handles both
 * kinds of record. The checks come before the payment, and each command finishes by writing fresh
 * user info.
 */
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/Command.h"
#include "server/core/GrowthRules.h"
#include "server/core/LevelTable.h"
#include "server/core/RequestFields.h"
#include "server/core/ServerError.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

constexpr const char* kBadRequest = "リクエストが正しくありません。";
// Used both for an id that does not exist and for one that belongs to another player, so the reply
// does not tell them apart.
constexpr const char* kNotOwned = "対象が見つかりません。";

// Where the numbers sit in a stored record.
struct Layout {
    const char* table;
    // The exact number of entries a record must have; loadTarget refuses any other, which keeps
    // all the positions here within bounds.
    size_t length;
    size_t attack, hp, hpGrowth, attackGrowth, maxLevel, awake;
};
// The awakening count is the last entry in both kinds: position 26 of 27 for characters, 22 of 23
// for weapons.
constexpr Layout kAvator{"avators", 27, 4, 5, 12, 13, 15, 26};
constexpr Layout kWeapon{"weapons", 23, 4, 5, 10, 11, 16, 22};
// These positions are the same in both kinds of record.
constexpr size_t kExp = 2, kLevel = 3, kOverLimit = 6, kRarity = 7;
// The first applies to characters only, the second to weapons only, so check the layout before
// using either.
constexpr size_t kSkillPointMax = 17, kWeaponPassives = 20;

// A record taken out of the store for changing. Changes stay in memory until store is called. The
// JSON document cannot be copied, so a Target is moved or passed by reference.
struct Target {
    const Layout* layout;
    int64_t id;
    rapidjson::Document record;

    // Anything that is not a number reads as 0, and fractions are cut off: 12.9 gives 12.
    int64_t number(size_t index) const {
        const auto& v = record[static_cast<rapidjson::SizeType>(index)];
        return v.IsNumber() ? static_cast<int64_t>(v.GetDouble()) : 0;
    }
    void set(size_t index, int64_t value) { record[static_cast<rapidjson::SizeType>(index)].SetInt64(value); }
};

Target loadTarget(CommandContext& ctx) {
    const std::string type = requireString(ctx.request, "targetType");
    const Layout* layout = type == "avator" ? &kAvator : type == "weapon" ? &kWeapon : nullptr;
    if (!layout) throw CommandFailure(kBadRequest);
    const int64_t id = requireInteger(ctx.request, "targetId", 1, INT32_MAX);
    // The table name comes from the fixed layouts and not from the request. The account id in the
    // condition keeps players to their own records.
    const std::string sql = std::string("SELECT record FROM ") + layout->table + " WHERE id = $1 AND account_id = $2";
    const Rows rows = ctx.db.query(sql, {id, ctx.account.rowId});
    if (rows.empty()) throw CommandFailure(kNotOwned);
    Target target{layout, id, {}};
    const std::string& text = rows[0].text(0);
    target.record.Parse(text.c_str(), text.size());
    // Checked once here, so the commands can index the record without further tests.
    if (target.record.HasParseError() || !target.record.IsArray() || target.record.Size() != layout->length) {
        throw ServerError("a stored record is damaged");
    }
    return target;
}

void store(CommandContext& ctx, const Target& target) {
    const std::string sql = std::string("UPDATE ") + target.layout->table + " SET record = $1 WHERE id = $2 AND account_id = $3";
    ctx.db.run(sql, {envelope::writeCompactJson(target.record), target.id, ctx.account.rowId});
}

// Takes `amount` of a currency column, refusing when the player holds less.
void spend(CommandContext& ctx, const char* column, int64_t amount, const char* refusal) {
    // Test and subtraction are one statement, so two requests at once cannot both spend the same
    // balance. The column name is pasted into the SQL, so pass only fixed names.
    const std::string sql = std::string("UPDATE accounts SET ") + column + " = " + column + " - $1 WHERE id = $2 AND " +
                            column + " >= $1";
    if (ctx.db.run(sql, {amount, ctx.account.rowId}) != 1) throw CommandFailure(refusal);
}

void addText(CommandContext& ctx, const char* key, const char* value) {
    // The key is referenced and not copied, so it must be a literal or outlive the reply; the
    // value is copied.
    ctx.reply.AddMember(rapidjson::StringRef(key), rapidjson::Value(value, ctx.allocator()), ctx.allocator());
}

// The result picture names a shipped "training_<result>.png": more levels at once, a bigger word.
const char* resultFor(int levelsGained) {
    // Tested from the top down: 10 or more levels give "excellent", 3 to 9 "great", 0 to 2
    // "success".
    if (levelsGained >= 10) return "excellent";
    if (levelsGained >= 3) return "great";
    return "success";
}

// "training": experience from rings (one point each) or keys (ten points each), up to what the
// level cap still needs; the new level and status values follow from the level tables.
void training(CommandContext& ctx) {
    Target target = loadTarget(ctx);
    const std::string payType = requireString(ctx.request, "payType");
    if (payType != "ring" && payType != "key") throw CommandFailure(kBadRequest);
    const bool rings = payType == "ring";
    // The amount stands in a field named after the payment, "ring" or "key".
    const int64_t amount = requireInteger(ctx.request, rings ? "ring" : "key", 1, INT32_MAX);

    const int cap = levelCap(target.number(target.layout->maxLevel));
    const int64_t exp = std::max<int64_t>(0, target.number(kExp));
    const int level = static_cast<int>(target.number(kLevel));
    // The table holds total experience with level 1 at index 0, so cap - 1 is the entry for the
    // highest level. Experience beyond it gives 0 missing, not a negative number.
    const int64_t missing = std::max<int64_t>(0, kLevelExp[cap - 1] - exp);
    if (level >= cap || missing == 0) throw CommandFailure("これ以上強化できません");
    // Keys are rounded up so the cap can be reached: with 25 points missing, 3 keys are allowed
    // and add 30, while rings stop at exactly 25.
    const int64_t allowed = rings ? missing : (missing + 9) / 10;
    if (amount > allowed) throw CommandFailure("必要な量を超えています");
    // Throws when the balance is too low, so the record is neither changed nor saved.
    spend(ctx, rings ? "ring" : "key_count", amount, rings ? "リングが足りません" : "キーが足りません");

    const int64_t newExp = exp + (rings ? amount : amount * 10);
    // The level never drops, even if the stored experience would give a lower one.
    const int newLevel = std::max(level, levelForExp(newExp, cap));
    const int overLimit = static_cast<int>(target.number(kOverLimit));
    target.set(kExp, newExp);
    target.set(kLevel, newLevel);
    // Worked out afresh from growth, level and limit break, not added to the old value, so
    // repeated training builds up no rounding errors.
    target.set(target.layout->hp, statusAtLevel(static_cast<double>(target.number(target.layout->hpGrowth)), newLevel, overLimit));
    target.set(target.layout->attack,
               statusAtLevel(static_cast<double>(target.number(target.layout->attackGrowth)), newLevel, overLimit));
    store(ctx, target);
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    addText(ctx, "result", resultFor(newLevel - level));
}

// Passive skills a weapon holds: the list ends at its first null.
int64_t passiveCount(const Target& weapon) {
    const auto& list = weapon.record[static_cast<rapidjson::SizeType>(kWeaponPassives)];
    int64_t count = 0;
    // A field that is not a list counts as no passives, and such a weapon cannot awaken.
    if (list.IsArray()) {
        for (const auto& skill : list.GetArray()) {
            if (skill.IsNull()) break;
            ++count;
        }
    }
    return count;
}

// "awake": one more awakening for rainbow rings by rarity. A character needs fewer skill points
// afterwards; a weapon unlocks its next passive skill, so it cannot awaken past their number.
void awake(CommandContext& ctx) {
    Target target = loadTarget(ctx);
    const int64_t count = target.number(target.layout->awake);
    const bool weapon = target.layout == &kWeapon;
    // A weapon with 3 passives can awaken at counts 0, 1 and 2 and is refused at 3, unless
    // kMaxAwake stops it earlier.
    if (count >= kMaxAwake || count < 0 || (weapon && count >= passiveCount(target))) {
        throw CommandFailure("これ以上覚醒できません");
    }
    // The price depends on rarity alone, not on how often the target was awakened.
    spend(ctx, "ring_rainbow", awakeCost(target.number(kRarity)), "レインボーリングが足りません");
    target.set(target.layout->awake, count + 1);
    if (!weapon) target.set(kSkillPointMax, awakenedSkillPoints(target.number(kSkillPointMax)));
    store(ctx, target);
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    addText(ctx, "result", "awake");
}

// "partyChange": all three parties at once, four slots each, 0 for an empty slot.
void partyChange(CommandContext& ctx) {
    const auto ids = ctx.request.FindMember("memberIds");
    if (ids == ctx.request.MemberEnd() || !ids->value.IsArray() || ids->value.Size() != 12) {
        throw CommandFailure(kBadRequest);
    }
    const int64_t mainParty = requireInteger(ctx.request, "mainParty", 0, 2);
    // All owned ids are loaded once, so the twelve slots need no query each.
    std::set<int64_t> owned;
    for (const auto& row : ctx.db.query("SELECT id FROM avators WHERE account_id = $1", {ctx.account.rowId})) {
        owned.insert(row.integer(0));
    }
    int64_t slots[12] = {};
    for (rapidjson::SizeType i = 0; i < 12; ++i) {
        const auto& value = ids->value[i];
        // Whole numbers only: 5.0 passes, 5.5 is refused.
        if (!value.IsNumber() || value.GetDouble() != static_cast<double>(static_cast<int64_t>(value.GetDouble()))) {
            throw CommandFailure(kBadRequest);
        }
        slots[i] = static_cast<int64_t>(value.GetDouble());
        if (slots[i] != 0 && !owned.count(slots[i])) throw CommandFailure(kNotOwned);
    }
    for (int party = 0; party < 3; ++party) {
        // The set is new for each party, so a character may serve in several parties but only once
        // in each. Empty slots may repeat.
        std::set<int64_t> seen;
        for (int slot = 0; slot < 4; ++slot) {
            const int64_t id = slots[party * 4 + slot];
            if (id != 0 && !seen.insert(id).second) throw CommandFailure("同じキャラクターが二度編成されています");
        }
    }
    // Writing starts only after all twelve slots have passed. Slot 1 of party 2 comes from index 2
    // * 4 + 1 = 9. These updates add no rows, so the slot rows must already exist.
    for (int party = 0; party < 3; ++party) {
        for (int slot = 0; slot < 4; ++slot) {
            ctx.db.run("UPDATE party_slots SET avator_id = $1 WHERE account_id = $2 AND party = $3 AND slot = $4",
                       {slots[party * 4 + slot], ctx.account.rowId, party, slot});
        }
    }
    ctx.db.run("UPDATE accounts SET main_party = $1 WHERE id = $2", {mainParty, ctx.account.rowId});
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

} // namespace

// All three change stored data, so none is registered with Access::Read.
void registerPartyCommands(CommandTable& table) {
    table.add("training", {true, training});
    table.add("awake", {true, awake});
    table.add("partyChange", {true, partyChange});
}

} // namespace server

/*
 * Handles three requests that change what an account's characters carry or wear: a weapon, a skin
 * or an accessory. A handler reads its ids from the request, loads the rows under the caller's
 * account, checks that the item fits, writes the change and finally calls writeUserInfo on the
 * reply. The weapon link is a column in the weapons table, while skin and accessory sit inside the
 * character's own JSON array, which is parsed, edited and stored back whole. An item id of −1
 * means taking the item off, or going back to the normal skin.
 */
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "server/core/Command.h"
#include "server/core/RequestFields.h"
#include "server/core/ServerError.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

constexpr const char* kNotOwned = "対象が見つかりません。";
// parse demands exactly this length, so the fixed positions below can be indexed in a character
// record without further bounds checks.
constexpr size_t kRecordLength = 27;
constexpr rapidjson::SizeType kRarity = 7, kSkinName = 23, kAccessoryGroup = 24, kAccessory = 25;

struct OwnedAvator {
    int64_t id;
    rapidjson::Document record;
};

OwnedAvator parse(int64_t id, const std::string& text) {
    OwnedAvator avator{id, {}};
    avator.record.Parse(text.c_str(), text.size());
    // The order matters: Size() may only be asked of an array, so the type test comes first.
    if (avator.record.HasParseError() || !avator.record.IsArray() || avator.record.Size() != kRecordLength) {
        throw ServerError("a stored record is damaged");
    }
    return avator;
}

std::vector<OwnedAvator> ownedAvators(CommandContext& ctx) {
    std::vector<OwnedAvator> all;
    for (const auto& row : ctx.db.query("SELECT id, record FROM avators WHERE account_id = $1 ORDER BY id", {ctx.account.rowId})) {
        all.push_back(parse(row.integer(0), row.text(1)));
    }
    return all;
}

OwnedAvator ownedAvator(CommandContext& ctx, int64_t id) {
    // Filtering by account makes another account's character look the same as a missing one.
    const Rows rows = ctx.db.query("SELECT record FROM avators WHERE id = $1 AND account_id = $2", {id, ctx.account.rowId});
    if (rows.empty()) throw CommandFailure(kNotOwned);
    return parse(id, rows[0].text(0));
}

void store(CommandContext& ctx, const OwnedAvator& avator) {
    ctx.db.run("UPDATE avators SET record = $1 WHERE id = $2 AND account_id = $3",
               {envelope::writeCompactJson(avator.record), avator.id, ctx.account.rowId});
}

// Anything but a number counts as 0, and fractions are cut off, so 4.9 gives 4.
int64_t numberAt(const rapidjson::Value& record, rapidjson::SizeType index) {
    const auto& v = record[index];
    return v.IsNumber() ? static_cast<int64_t>(v.GetDouble()) : 0;
}

// The accessory a character wears, −1 for none.
int64_t wornAccessory(const rapidjson::Value& record) {
    const auto& worn = record[kAccessory];
    // Position 1 holds the accessory id, as accessoryChange writes it. An empty array has no such
    // position and yields −1.
    return worn.IsArray() && worn.Size() > 1 && worn[1].IsNumber() ? static_cast<int64_t>(worn[1].GetDouble()) : -1;
}

// "weaponEquip": the character carries the weapon (or nothing for −1). A weapon has one
// carrier: taking it from another character leaves that one without a weapon.
void weaponEquip(CommandContext& ctx) {
    const int64_t avatorId = requireInteger(ctx.request, "avatorId", 1, INT32_MAX);
    const int64_t weaponId = requireInteger(ctx.request, "weaponId", -1, INT32_MAX);
    const OwnedAvator avator = ownedAvator(ctx, avatorId);
    if (weaponId != -1) {
        const Rows rows = ctx.db.query("SELECT record FROM weapons WHERE id = $1 AND account_id = $2", {weaponId, ctx.account.rowId});
        if (rows.empty()) throw CommandFailure(kNotOwned);
        rapidjson::Document weapon;
        weapon.Parse(rows[0].text(0).c_str(), rows[0].text(0).size());
        // Weapon records have no fixed length here; they only need to reach the rarity position,
        // so at least 8 entries.
        if (weapon.HasParseError() || !weapon.IsArray() || weapon.Size() <= kRarity) throw ServerError("a stored record is damaged");
        // Equal rarity is allowed: a character of 4 can carry a weapon of 4 but not one of 5.
        if (numberAt(weapon, kRarity) > numberAt(avator.record, kRarity)) {
            throw CommandFailure("このキャラクターはこの武器を装備できません");
        }
    }
    // Frees whatever the character carried before, so it never ends up with two weapons. For −1
    // this is the whole change.
    ctx.db.run("UPDATE weapons SET equipped_by = 0 WHERE account_id = $1 AND equipped_by = $2", {ctx.account.rowId, avatorId});
    if (weaponId != -1) {
        // Overwriting the single carrier column also takes the weapon from its former carrier.
        ctx.db.run("UPDATE weapons SET equipped_by = $1 WHERE id = $2 AND account_id = $3", {avatorId, weaponId, ctx.account.rowId});
    }
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// "skinChange": every owned character of the kind wears the skin ("normal" for −1).
void skinChange(CommandContext& ctx) {
    const int64_t skinId = requireInteger(ctx.request, "userSkinId", -1, INT32_MAX);
    const int64_t kind = requireInteger(ctx.request, "avatorBaseId", 1, INT32_MAX);
    std::string skinName = "normal";
    if (skinId != -1) {
        const Rows rows =
            ctx.db.query("SELECT base_id, skin_name FROM skins WHERE id = $1 AND account_id = $2", {skinId, ctx.account.rowId});
        if (rows.empty()) throw CommandFailure(kNotOwned);
        if (rows[0].integer(0) != kind) throw CommandFailure("このキャラクターにはこのスキンを使えません");
        skinName = rows[0].text(1);
    }
    int changed = 0;
    for (const auto& row : ctx.db.query("SELECT id, record FROM avators WHERE account_id = $1 AND base_id = $2",
                                        {ctx.account.rowId, kind})) {
        OwnedAvator avator = parse(row.integer(0), row.text(1));
        // Passing the allocator copies the text into the record, so it does not depend on
        // skinName's buffer.
        avator.record[kSkinName].SetString(skinName.c_str(), static_cast<rapidjson::SizeType>(skinName.size()),
                                           avator.record.GetAllocator());
        store(ctx, avator);
        ++changed;
    }
    // With −1 no skin row is looked up, so this count is what catches an account without such a
    // character. Nothing has been stored at that point.
    if (changed == 0) throw CommandFailure(kNotOwned);
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

// "accessoryChange": the character wears the accessory (none for −1). An accessory is worn by
// one character: taking it from another one leaves that one without.
void accessoryChange(CommandContext& ctx) {
    const int64_t accessoryId = requireInteger(ctx.request, "userAccessoryId", -1, INT32_MAX);
    const int64_t avatorId = requireInteger(ctx.request, "avatorId", 1, INT32_MAX);
    OwnedAvator avator = ownedAvator(ctx, avatorId);
    // The new entries must come from this record's allocator because they are moved into it below.
    auto& allocator = avator.record.GetAllocator();
    // Left empty for −1, which wornAccessory reads as wearing nothing.
    rapidjson::Value worn(rapidjson::kArrayType);
    if (accessoryId != -1) {
        const Rows rows = ctx.db.query("SELECT image_name, name, group_name FROM accessories WHERE id = $1 AND account_id = $2",
                                       {accessoryId, ctx.account.rowId});
        if (rows.empty()) throw CommandFailure(kNotOwned);
        const auto& group = avator.record[kAccessoryGroup];
        // An empty group is refused outright; otherwise two empty groups would count as a match.
        if (!group.IsString() || rows[0].text(2).empty() || rows[0].text(2) != group.GetString()) {
            throw CommandFailure("このキャラクターにはこのアクセサリを使えません");
        }
        auto text = [&](const std::string& value) {
            return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
        };
        // The id must land at position 1 for wornAccessory to find it. Accessory 42 becomes [0,
        // 42, name, image, group, 0]; name and image are swapped relative to the query's columns.
        worn.PushBack(0, allocator);
        worn.PushBack(accessoryId, allocator);
        worn.PushBack(text(rows[0].text(1)), allocator);
        worn.PushBack(text(rows[0].text(0)), allocator);
        worn.PushBack(text(rows[0].text(2)), allocator);
        worn.PushBack(0, allocator);
        // All records are loaded and parsed before the first store, so a damaged one stops the
        // command with nothing changed.
        for (OwnedAvator& other : ownedAvators(ctx)) {
            // The target character is skipped because its record is held separately in avator and
            // stored after the loop.
            if (other.id == avatorId || wornAccessory(other.record) != accessoryId) continue;
            other.record[kAccessory].SetArray();
            store(ctx, other);
        }
    }
    // RapidJSON assignment moves the value, leaving worn null afterwards.
    avator.record[kAccessory] = worn;
    store(ctx, avator);
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

} // namespace

// The handlers are local to this source, so this table is how the rest of the server reaches them.
void registerEquipCommands(CommandTable& table) {
    table.add("weaponEquip", {true, weaponEquip});
    table.add("skinChange", {true, skinChange});
    table.add("accessoryChange", {true, accessoryChange});
}

} // namespace server

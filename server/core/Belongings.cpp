/*
 * Reads and changes what an account owns in three tables: items, skins and accessories. The grant
 * functions write single rows, and writeBelongings turns the account's rows into positional arrays
 * in the reply, with item texts taken from the lottery catalog. Everything goes through the
 * caller's session, so a report made after a grant on the same session includes it.
 */
#include "server/core/Belongings.h"

#include "server/core/LotteryCatalog.h"
#include "server/core/ServerError.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

// Copies the text into the reply's allocator, because the row or catalog string it comes from need
// not last as long as the reply.
rapidjson::Value string(const std::string& text, Allocator& allocator) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// Replaces a member that is already there, so writing the belongings twice leaves one array per
// key instead of duplicates. The key is stored by pointer when added, so it must be a string
// literal or live as long as the reply.
void set(rapidjson::Document& reply, const char* key, rapidjson::Value value) {
    if (auto it = reply.FindMember(key); it != reply.MemberEnd()) {
        it->value = std::move(value);
    } else {
        reply.AddMember(rapidjson::StringRef(key), value, reply.GetAllocator());
    }
}

} // namespace

void writeBelongings(Session& db, const Account& account, rapidjson::Document& reply) {
    auto& allocator = reply.GetAllocator();
    const LotteryCatalog& catalog = lotteryCatalog();

    rapidjson::Value items(rapidjson::kArrayType);
    // Spending the last item leaves a row with count 0, which the filter hides. The ordering keeps
    // the list the same from one report to the next.
    for (const auto& row : db.query("SELECT item_id, count FROM items WHERE account_id = $1 AND count > 0 ORDER BY item_id",
                                    {account.rowId})) {
        // Null when the catalog does not know the item. It is still listed, with its id and count
        // but empty image, name and description, so the player's holding does not vanish from the
        // reply.
        const ItemKind* kind = catalog.findItem(row.integer(0));
        rapidjson::Value item(rapidjson::kArrayType);
        item.PushBack(row.integer(0), allocator);
        item.PushBack(0, allocator);
        item.PushBack(string(kind ? kind->image : std::string(), allocator), allocator);
        item.PushBack(string(kind ? kind->name : std::string(), allocator), allocator);
        item.PushBack(rapidjson::Value(""), allocator);
        item.PushBack(string(kind ? kind->description : std::string(), allocator), allocator);
        item.PushBack(row.integer(1), allocator);
        item.PushBack(rapidjson::Value(""), allocator);
        items.PushBack(item, allocator);
    }
    set(reply, "items", std::move(items));

    rapidjson::Value skins(rapidjson::kArrayType);
    for (const auto& row : db.query("SELECT id, base_id, name, skin_name FROM skins WHERE account_id = $1 ORDER BY id",
                                    {account.rowId})) {
        rapidjson::Value skin(rapidjson::kArrayType);
        // Positions carry the meaning here, and they differ from the column order: the base id
        // goes first and the row id second.
        skin.PushBack(row.integer(1), allocator);
        skin.PushBack(row.integer(0), allocator);
        skin.PushBack(string(row.text(2), allocator), allocator);
        skin.PushBack(string(row.text(3), allocator), allocator);
        skin.PushBack(rapidjson::Value(""), allocator);
        skins.PushBack(skin, allocator);
    }
    set(reply, "skins", std::move(skins));

    rapidjson::Value accessories(rapidjson::kArrayType);
    for (const auto& row : db.query(
             "SELECT id, image_name, name, group_name FROM accessories WHERE account_id = $1 ORDER BY id", {account.rowId})) {
        rapidjson::Value accessory(rapidjson::kArrayType);
        accessory.PushBack(0, allocator);
        accessory.PushBack(row.integer(0), allocator);
        // The name goes before the image name, the reverse of the order in the query.
        accessory.PushBack(string(row.text(2), allocator), allocator);
        accessory.PushBack(string(row.text(1), allocator), allocator);
        accessory.PushBack(string(row.text(3), allocator), allocator);
        accessory.PushBack(0, allocator);
        accessories.PushBack(accessory, allocator);
    }
    set(reply, "accessories", std::move(accessories));
}

// No row and a row with count 0 both give 0.
int64_t itemCount(Session& db, const Account& account, int64_t itemId) {
    const Rows rows = db.query("SELECT count FROM items WHERE account_id = $1 AND item_id = $2", {account.rowId, itemId});
    return rows.empty() ? 0 : rows[0].integer(0);
}

void grantItem(Session& db, const Account& account, int64_t itemId, int64_t amount) {
    // Spending never creates a row. With 3 held, -3 leaves 0, while -5 would give -2, matches no
    // row and throws; an item the player never had ends the same way.
    if (amount < 0) {
        // The conditional update decides, so two spends at once cannot both take the last items.
        if (db.run("UPDATE items SET count = count + $1 WHERE account_id = $2 AND item_id = $3 AND count + $1 >= 0",
                   {amount, account.rowId, itemId}) != 1) {
            throw ServerError("an item count would go below zero");
        }
        return;
    }
    // Adds to an existing row or starts one in a single statement: 3 held and 2 granted gives 5.
    // Here excluded.count is the amount passed in.
    db.run("INSERT INTO items (account_id, item_id, count) VALUES ($1, $2, $3) "
           "ON CONFLICT (account_id, item_id) DO UPDATE SET count = items.count + excluded.count",
           {account.rowId, itemId, amount});
}

// The count of inserted rows gives the answer: a conflict inserts nothing and returns false. The
// display name is not part of the conflict key, so granting an owned skin under another name
// changes nothing.
bool grantSkin(Session& db, const Account& account, int64_t baseId, const std::string& name, const std::string& skinName) {
    return db.run("INSERT INTO skins (account_id, base_id, name, skin_name) VALUES ($1, $2, $3, $4) "
                  "ON CONFLICT (account_id, base_id, skin_name) DO NOTHING",
                  {account.rowId, baseId, name, skinName}) > 0;
}

void grantAccessory(Session& db, const Account& account, const std::string& imageName, const std::string& name,
                    const std::string& group) {
    // Unlike skins, there is no conflict clause, so an accessory already owned is not quietly
    // skipped. The id is left to the database.
    db.run("INSERT INTO accessories (account_id, image_name, name, group_name) VALUES ($1, $2, $3, $4)",
           {account.rowId, imageName, name, group});
}

} // namespace server

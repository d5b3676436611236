/*
 * Fills a reply document with an account's full state, read table by table through the caller's
 * session. Stored weapon and character records are JSON arrays whose fixed positions are
 * overwritten with current values from the row columns. Weapons are read before characters so that
 * each bearer's weapon can be placed inside the character's record. The values are built with the
 * reply's own allocator, so they can be moved into it without another copy.
 */
#include "server/core/UserInfo.h"

#include <map>
#include <string>

#include "server/core/Belongings.h"
#include "server/core/Store.h"
#include "server/core/ServerError.h"
#include "server/core/SocialState.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

rapidjson::Value parseRecord(const std::string& text, Allocator& allocator, size_t length) {
    rapidjson::Document doc(&allocator);
    doc.Parse(text.c_str(), text.size());
    // The exact length is checked here because callers then write to fixed positions such as 17 or
    // 22 without a test of their own.
    if (doc.HasParseError() || !doc.IsArray() || doc.Size() != length) {
        throw ServerError("a stored record is damaged");
    }
    rapidjson::Value value;
    value.CopyFrom(doc, allocator);
    return value;
}

// Copies the text into the allocator, since the query rows it comes from are gone before the reply
// is used.
rapidjson::Value string(const std::string& text, Allocator& allocator) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

rapidjson::Value emptyLists(size_t count, Allocator& allocator) {
    rapidjson::Value lists(rapidjson::kArrayType);
    for (size_t i = 0; i < count; ++i) lists.PushBack(rapidjson::Value(rapidjson::kArrayType), allocator);
    return lists;
}

// Replaces a member that is already there, so a key never appears twice through this function. A
// new key is stored by reference, not copied: pass a literal or a text that outlives the reply.
void set(rapidjson::Document& reply, const char* key, rapidjson::Value value) {
    auto& allocator = reply.GetAllocator();
    if (auto it = reply.FindMember(key); it != reply.MemberEnd()) {
        it->value = std::move(value);
    } else {
        reply.AddMember(rapidjson::StringRef(key), value, allocator);
    }
}

} // namespace

void writeUserInfo(Session& db, const Account& account, rapidjson::Document& reply) {
    auto& allocator = reply.GetAllocator();

    // The columns are read by number below, so a change to this list must be matched there.
    const Rows rows = db.query("SELECT user_id, user_name, point, ring, ring_rainbow, key_count, friend_id, "
                               "last_use_stamina, last_use_trap, organization, main_party FROM accounts WHERE id = $1",
                               {account.rowId});
    if (rows.empty()) throw ServerError("account row vanished");
    const auto row = rows[0];
    set(reply, "userId", string(row.text(0), allocator));
    set(reply, "userName", string(row.text(1), allocator));
    set(reply, "point", rapidjson::Value(row.integer(2)));
    set(reply, "ring", rapidjson::Value(row.integer(3)));
    set(reply, "ringRainbow", rapidjson::Value(row.integer(4)));
    set(reply, "key", rapidjson::Value(row.integer(5)));
    set(reply, "friendId", rapidjson::Value(row.integer(6)));
    set(reply, "lastUseStamina", rapidjson::Value(row.integer(7)));
    set(reply, "lastUseTrap", rapidjson::Value(row.integer(8)));
    set(reply, "organization", rapidjson::Value(row.real(9)));
    const int64_t mainParty = row.integer(10);

    // Each present is an array of seven elements whose meaning lies in their position; keep the
    // order of the pushes.
    rapidjson::Value presents(rapidjson::kArrayType);
    for (const auto& p : db.query("SELECT id, kind, amount, message, item_id FROM presents WHERE account_id = $1 "
                                        "ORDER BY id",
                                        {account.rowId})) {
        rapidjson::Value present(rapidjson::kArrayType);
        present.PushBack(p.integer(0), allocator);
        present.PushBack(string(p.text(1), allocator), allocator);
        present.PushBack(p.integer(2), allocator);
        present.PushBack(string(p.text(3), allocator), allocator);
        present.PushBack(rapidjson::Value(""), allocator);
        present.PushBack(0, allocator);
        present.PushBack(p.integer(4), allocator);
        presents.PushBack(present, allocator);
    }
    set(reply, "presents", std::move(presents));
    set(reply, "thread", threadList(db, account, allocator));

    // Slots start at 0, so one without a row still appears in the reply. A row with party 1, slot
    // 2 and character 57 sets party[1][2] to 57. Rows may come in any order, but their indexes
    // must lie in 0 to 2 and 0 to 3.
    rapidjson::Value party = emptyLists(3, allocator);
    for (auto& list : party.GetArray()) {
        for (int slot = 0; slot < 4; ++slot) list.PushBack(0, allocator);
    }
    for (const auto& slot : db.query("SELECT party, slot, avator_id FROM party_slots WHERE account_id = $1", {account.rowId})) {
        party[static_cast<rapidjson::SizeType>(slot.integer(0))][static_cast<rapidjson::SizeType>(slot.integer(1))]
            .SetInt64(slot.integer(2));
    }
    set(reply, "party", std::move(party));
    set(reply, "mainParty", rapidjson::Value(mainParty));

    // Weapons first: a character's record carries the weapon it holds.
    std::map<int64_t, rapidjson::Value> weaponOf;
    rapidjson::Value weapons(rapidjson::kArrayType);
    for (const auto& w : db.query("SELECT id, equipped_by, record FROM weapons WHERE account_id = $1 ORDER BY id",
                                  {account.rowId})) {
        rapidjson::Value weapon = parseRecord(w.text(2), allocator, 23);
        const int64_t bearer = w.integer(1);
        // The id and the bearer come from the columns, which override whatever the stored record
        // holds at these positions.
        weapon[0].SetInt64(w.integer(0));
        weapon[17].SetInt64(bearer);
        // A deep copy, made before PushBack moves the weapon away and leaves it null. Bearer 0
        // means nobody holds it; if two weapons name the same bearer, the one with the higher id
        // stays in the map.
        if (bearer != 0) weaponOf[bearer].CopyFrom(weapon, allocator);
        weapons.PushBack(weapon, allocator);
    }
    rapidjson::Value avators(rapidjson::kArrayType);
    for (const auto& a : db.query("SELECT id, record FROM avators WHERE account_id = $1 ORDER BY id", {account.rowId})) {
        const int64_t id = a.integer(0);
        rapidjson::Value avator = parseRecord(a.text(1), allocator, 27);
        avator[0].SetInt64(id);
        if (auto it = weaponOf.find(id); it != weaponOf.end()) {
            // The copy can be moved out because character ids are looked up once each.
            avator[22] = std::move(it->second);
        } else {
            // Clears any weapon left in the stored record, so a character without one carries an
            // empty array.
            avator[22].SetArray();
        }
        avators.PushBack(avator, allocator);
    }
    set(reply, "avators", std::move(avators));
    set(reply, "weapons", std::move(weapons));
    writeBelongings(db, account, reply);

    // Only flags that have a row appear, each with the value true; the reply holds no false
    // entries.
    rapidjson::Value clearFlg(rapidjson::kObjectType);
    for (const auto& flag : db.query("SELECT flag FROM clear_flags WHERE account_id = $1 ORDER BY flag", {account.rowId})) {
        rapidjson::Value name = string(flag.text(0), allocator);
        rapidjson::Value cleared(true);
        clearFlg.AddMember(name, cleared, allocator);
    }
    set(reply, "clearFlg", std::move(clearFlg));
    // Friends, requests sent, requests received, last search result.
    set(reply, "friends", friendLists(db, account, allocator));
}

} // namespace server

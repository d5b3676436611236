#include "server/core/UserInfo.h"

#include <map>
#include <string>

#include "server/core/Database.h"
#include "server/core/ServerError.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

rapidjson::Value parseRecord(const std::string& text, Allocator& allocator, size_t length) {
    rapidjson::Document doc(&allocator);
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsArray() || doc.Size() != length) {
        throw ServerError("a stored record is damaged");
    }
    rapidjson::Value value;
    value.CopyFrom(doc, allocator);
    return value;
}

rapidjson::Value string(const std::string& text, Allocator& allocator) {
    return rapidjson::Value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

rapidjson::Value emptyLists(size_t count, Allocator& allocator) {
    rapidjson::Value lists(rapidjson::kArrayType);
    for (size_t i = 0; i < count; ++i) lists.PushBack(rapidjson::Value(rapidjson::kArrayType), allocator);
    return lists;
}

void set(rapidjson::Document& reply, const char* key, rapidjson::Value value) {
    auto& allocator = reply.GetAllocator();
    if (auto it = reply.FindMember(key); it != reply.MemberEnd()) {
        it->value = std::move(value);
    } else {
        reply.AddMember(rapidjson::StringRef(key), value, allocator);
    }
}

} // namespace

void writeUserInfo(Database& db, const Account& account, rapidjson::Document& reply) {
    auto& allocator = reply.GetAllocator();

    auto row = db.prepare("SELECT user_id, user_name, point, ring, ring_rainbow, key_count, friend_id, last_use_stamina, "
                          "last_use_trap, organization, main_party FROM accounts WHERE id = ?1");
    row.bind(1, account.rowId);
    if (!row.step()) throw ServerError("account row vanished");
    set(reply, "userId", string(row.columnText(0), allocator));
    set(reply, "userName", string(row.columnText(1), allocator));
    set(reply, "point", rapidjson::Value(row.columnInt(2)));
    set(reply, "ring", rapidjson::Value(row.columnInt(3)));
    set(reply, "ringRainbow", rapidjson::Value(row.columnInt(4)));
    set(reply, "key", rapidjson::Value(row.columnInt(5)));
    set(reply, "friendId", rapidjson::Value(row.columnInt(6)));
    set(reply, "lastUseStamina", rapidjson::Value(row.columnInt(7)));
    set(reply, "lastUseTrap", rapidjson::Value(row.columnInt(8)));
    set(reply, "organization", rapidjson::Value(row.columnDouble(9)));
    const int64_t mainParty = row.columnInt(10);

    rapidjson::Value presents(rapidjson::kArrayType);
    auto presentRows = db.prepare("SELECT id, kind, amount, message, item_id FROM presents WHERE account_id = ?1 ORDER BY id");
    presentRows.bind(1, account.rowId);
    while (presentRows.step()) {
        rapidjson::Value present(rapidjson::kArrayType);
        present.PushBack(presentRows.columnInt(0), allocator);
        present.PushBack(string(presentRows.columnText(1), allocator), allocator);
        present.PushBack(presentRows.columnInt(2), allocator);
        present.PushBack(string(presentRows.columnText(3), allocator), allocator);
        present.PushBack(rapidjson::Value(""), allocator);
        present.PushBack(0, allocator);
        present.PushBack(presentRows.columnInt(4), allocator);
        presents.PushBack(present, allocator);
    }
    set(reply, "presents", std::move(presents));
    set(reply, "thread", rapidjson::Value(rapidjson::kArrayType));

    rapidjson::Value party = emptyLists(3, allocator);
    for (auto& list : party.GetArray()) {
        for (int slot = 0; slot < 4; ++slot) list.PushBack(0, allocator);
    }
    auto slots = db.prepare("SELECT party, slot, avator_id FROM party_slots WHERE account_id = ?1");
    slots.bind(1, account.rowId);
    while (slots.step()) {
        party[static_cast<rapidjson::SizeType>(slots.columnInt(0))][static_cast<rapidjson::SizeType>(slots.columnInt(1))]
            .SetInt64(slots.columnInt(2));
    }
    set(reply, "party", std::move(party));
    set(reply, "mainParty", rapidjson::Value(mainParty));

    // Weapons first: a character's record carries the weapon it holds.
    std::map<int64_t, rapidjson::Value> weaponOf;
    rapidjson::Value weapons(rapidjson::kArrayType);
    auto weaponRows = db.prepare("SELECT id, equipped_by, record FROM weapons WHERE account_id = ?1 ORDER BY id");
    weaponRows.bind(1, account.rowId);
    while (weaponRows.step()) {
        rapidjson::Value weapon = parseRecord(weaponRows.columnText(2), allocator, 23);
        weapon[0].SetInt64(weaponRows.columnInt(0));
        weapon[17].SetInt64(weaponRows.columnInt(1));
        if (weaponRows.columnInt(1) != 0) {
            weaponOf[weaponRows.columnInt(1)].CopyFrom(weapon, allocator);
        }
        weapons.PushBack(weapon, allocator);
    }
    rapidjson::Value avators(rapidjson::kArrayType);
    auto avatorRows = db.prepare("SELECT id, record FROM avators WHERE account_id = ?1 ORDER BY id");
    avatorRows.bind(1, account.rowId);
    while (avatorRows.step()) {
        const int64_t id = avatorRows.columnInt(0);
        rapidjson::Value avator = parseRecord(avatorRows.columnText(1), allocator, 27);
        avator[0].SetInt64(id);
        if (auto it = weaponOf.find(id); it != weaponOf.end()) {
            avator[22] = std::move(it->second);
        } else {
            avator[22].SetArray();
        }
        avators.PushBack(avator, allocator);
    }
    set(reply, "avators", std::move(avators));
    set(reply, "weapons", std::move(weapons));
    set(reply, "skins", rapidjson::Value(rapidjson::kArrayType));
    set(reply, "accessories", rapidjson::Value(rapidjson::kArrayType));
    set(reply, "items", rapidjson::Value(rapidjson::kArrayType));

    rapidjson::Value clearFlg(rapidjson::kObjectType);
    auto flags = db.prepare("SELECT flag FROM clear_flags WHERE account_id = ?1 ORDER BY flag");
    flags.bind(1, account.rowId);
    while (flags.step()) {
        rapidjson::Value name = string(flags.columnText(0), allocator);
        rapidjson::Value cleared(true);
        clearFlg.AddMember(name, cleared, allocator);
    }
    set(reply, "clearFlg", std::move(clearFlg));
    // Friends, requests sent, requests received, last search result.
    set(reply, "friends", emptyLists(4, allocator));
}

} // namespace server

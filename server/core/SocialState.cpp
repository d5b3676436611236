/*
 * Builds the JSON arrays shown on the social pages and writes the social rows a new account starts
 * with. friendLists turns accounts found by four queries into member arrays, and each member
 * carries the result of supportCharacter for that player; threadList and catalogueArray shape the
 * other parts. Arrays are allocated from the caller's allocator, so a result must not outlive it.
 * Database work goes through the caller's Session and therefore belongs to whatever transaction
 * that session is in.
 */
#include "server/core/SocialState.h"

#include <ctime>
#include <iterator>

#include "server/core/Accounts.h"
#include "server/core/ServerError.h"
#include "server/core/StarterKit.h"

namespace server {
namespace {

using Allocator = rapidjson::Document::AllocatorType;

// The strings are literals that live as long as the program, which lets catalogueArray point at
// them instead of copying.
const CatalogueEntry kBackgrounds[] = {
    {1001, "bg_home_forest", "森の入口", "木漏れ日の差す森の入口。", "home_leaves.plist"},
    {1002, "bg_home_night", "夜の城下町", "灯りのともる城下町。", ""},
};

// Takes the table by reference so that its length N is deduced. The returned pointer leads into
// the table itself; an unknown id gives null, which callers must test.
template <size_t N>
const CatalogueEntry* findIn(const CatalogueEntry (&table)[N], int64_t id) {
    for (const auto& entry : table) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

// Copies the bytes into the allocator, so the value stays usable after a temporary string such as
// a row's text is gone.
rapidjson::Value text(const std::string& value, Allocator& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

// Checks the element count here so that callers can write to fixed positions such as avator[22]
// without a bounds check of their own.
rapidjson::Value parsed(const std::string& json, Allocator& allocator, size_t length) {
    rapidjson::Document doc(&allocator);
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsArray() || doc.Size() != length) throw ServerError("a stored record is damaged");
    rapidjson::Value value;
    // Document and copy draw on the same allocator, so the returned value does not depend on the
    // local document.
    value.CopyFrom(doc, allocator);
    return value;
}

} // namespace

// Slot 0 of the main party is the leader. The join also requires the avator to belong to the
// account, so a slot that names a foreign or missing avator counts as having no leader and gives
// an empty array.
rapidjson::Value supportCharacter(Session& db, int64_t accountId, Allocator& allocator) {
    const Rows leader = db.query(
        "SELECT a.id, a.record FROM party_slots s JOIN accounts c ON c.id = s.account_id "
        "JOIN avators a ON a.id = s.avator_id AND a.account_id = s.account_id "
        "WHERE s.account_id = $1 AND s.party = c.main_party AND s.slot = 0",
        {accountId});
    if (leader.empty()) return rapidjson::Value(rapidjson::kArrayType);
    const int64_t avatorId = leader[0].integer(0);
    rapidjson::Value avator = parsed(leader[0].text(1), allocator, 27);
    // Starter records are built with 0 in element 0, so the id comes from the row and not from the
    // stored JSON.
    avator[0].SetInt64(avatorId);
    // Element 22 holds the weapon. It is emptied first, so a leader without one is sent with an
    // empty array and not with whatever the record held.
    avator[22].SetArray();
    const Rows weapon = db.query("SELECT id, record FROM weapons WHERE account_id = $1 AND equipped_by = $2 ORDER BY id",
                                 {accountId, avatorId});
    // If several weapons name this bearer, the one with the lowest id is used.
    if (!weapon.empty()) {
        rapidjson::Value record = parsed(weapon[0].text(1), allocator, 23);
        record[0].SetInt64(weapon[0].integer(0));
        record[17].SetInt64(avatorId);
        avator[22] = std::move(record);
    }
    return avator;
}

namespace {

// Another player as a member array: friend code, name, friend flag, seconds since the last
// login, support character, organization, member number (the friend code again).
void addMembers(Session& db, const char* sql, const Account& account, bool friends, rapidjson::Value& list,
                Allocator& allocator) {
    // Read once, so that the members of one list are measured against the same moment.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const auto& row : db.query(sql, {account.rowId})) {
        rapidjson::Value member(rapidjson::kArrayType);
        member.PushBack(row.integer(1), allocator);
        member.PushBack(text(row.text(2), allocator), allocator);
        member.PushBack(friends ? 1 : 0, allocator);
        // A last login ahead of the clock counts as 0 seconds: with now at 1000, a login at 940
        // gives 60 and one at 1005 gives 0.
        member.PushBack(now > row.integer(3) ? now - row.integer(3) : 0, allocator);
        // Costs up to two more queries for each member, so the work grows with the length of the
        // list.
        member.PushBack(supportCharacter(db, row.integer(0), allocator), allocator);
        member.PushBack(static_cast<int64_t>(row.real(4)), allocator);
        member.PushBack(row.integer(1), allocator);
        list.PushBack(member, allocator);
    }
}

// addMembers reads these columns by position, so their order must match its indexes 0 to 4. The
// trailing space lets friendLists append a JOIN directly.
constexpr const char* kMemberColumns = "SELECT o.id, o.friend_id, o.user_name, o.last_login, o.organization FROM accounts o ";

} // namespace

void seedStarterSocial(Session& db, const StarterKit& starter, const Account& account, int64_t now) {
    for (const StarterThread& thread : starter.supportThreads) {
        // RETURNING hands back the new thread's id, which the message rows below need.
        const Rows made = db.query("INSERT INTO support_threads (account_id, title, created_at) VALUES ($1, $2, $3) RETURNING id",
                                   {account.rowId, thread.title, now});
        for (const std::string& text : thread.messages) {
            db.run("INSERT INTO support_messages (thread_id, from_operator, body, unread, created_at) VALUES ($1, 1, $2, $3, $4)",
                   {made[0].integer(0), text, thread.unread ? 1 : 0, now});
        }
    }
    if (starter.sampleFriends.empty()) return;
    // The sample players are ordinary accounts with the same characters, and nothing of their own to seed.
    StarterKit plain = starter;
    // With this list empty, seeding a sample account ends at the early return above instead of
    // making sample players in turn.
    plain.sampleFriends.clear();
    plain.supportThreads.clear();
    plain.presents.clear();
    plain.tutorials.clear();
    // Seconds since the last login, one per sample player: 59 seconds, 2 hours, 3 days (259200)
    // and 20 minutes. The loop bound of 4 keeps k inside this table.
    static const int64_t kAway[] = {59, 2 * 3600, 3 * 86400, 20 * 60};
    for (size_t k = 0; k < starter.sampleFriends.size() && k < 4; ++k) {
        const Account other = createAccount(db, plain, now);
        db.run("UPDATE accounts SET user_name = $1, last_login = $2 WHERE id = $3",
               {starter.sampleFriends[k], now - kAway[k], other.rowId});
        // Sample player k ends up in list k of friendLists: friend, request sent, request
        // received, search result.
        switch (k) {
        case 0:
            // A friendship is two rows, one in each direction, because friendLists looks only at
            // account_id. With a single row just one side would see the other.
            db.run("INSERT INTO friendships (account_id, friend_account_id, created_at) VALUES ($1, $2, $3), ($2, $1, $3)",
                   {account.rowId, other.rowId, now});
            break;
        case 1:
            db.run("INSERT INTO friend_requests (from_account_id, to_account_id, created_at) VALUES ($1, $2, $3)",
                   {account.rowId, other.rowId, now});
            break;
        case 2:
            db.run("INSERT INTO friend_requests (from_account_id, to_account_id, created_at) VALUES ($1, $2, $3)",
                   {other.rowId, account.rowId, now});
            break;
        default:
            db.run("INSERT INTO friend_searches (account_id, found_account_id) VALUES ($1, $2)", {account.rowId, other.rowId});
            break;
        }
    }
}

const CatalogueEntry* findBackground(int64_t id) { return findIn(kBackgrounds, id); }

// StringRef stores pointers, not copies, so the texts of the entry must outlive the returned
// array.
rapidjson::Value catalogueArray(const CatalogueEntry& entry, int64_t count, Allocator& allocator) {
    rapidjson::Value item(rapidjson::kArrayType);
    item.PushBack(entry.id, allocator);
    item.PushBack(0, allocator);
    item.PushBack(rapidjson::StringRef(entry.imageKey), allocator);
    item.PushBack(rapidjson::StringRef(entry.codeText), allocator);
    item.PushBack(rapidjson::StringRef(""), allocator);
    item.PushBack(rapidjson::StringRef(entry.description), allocator);
    item.PushBack(count, allocator);
    item.PushBack(rapidjson::StringRef(entry.particle), allocator);
    return item;
}

rapidjson::Value friendLists(Session& db, const Account& account, Allocator& allocator) {
    // The position of a query decides the position of its list in the reply, so the order must not
    // change. The strings are put together once, on the first call.
    static const std::string queries[] = {
        std::string(kMemberColumns) + "JOIN friendships f ON f.friend_account_id = o.id WHERE f.account_id = $1 ORDER BY f.created_at, o.id",
        std::string(kMemberColumns) + "JOIN friend_requests r ON r.to_account_id = o.id WHERE r.from_account_id = $1 ORDER BY r.created_at, o.id",
        std::string(kMemberColumns) + "JOIN friend_requests r ON r.from_account_id = o.id WHERE r.to_account_id = $1 ORDER BY r.created_at, o.id",
        std::string(kMemberColumns) + "JOIN friend_searches s ON s.found_account_id = o.id WHERE s.account_id = $1",
    };
    rapidjson::Value lists(rapidjson::kArrayType);
    for (size_t k = 0; k < std::size(queries); ++k) {
        rapidjson::Value list(rapidjson::kArrayType);
        // Only the first list holds confirmed friends, so only its members get the friend flag 1.
        addMembers(db, queries[k].c_str(), account, k == 0, list, allocator);
        lists.PushBack(list, allocator);
    }
    return lists;
}

// Newest thread first, by id. Unread count and latest message time are worked out inside the one
// query, so no further query per thread is needed.
rapidjson::Value threadList(Session& db, const Account& account, Allocator& allocator) {
    rapidjson::Value threads(rapidjson::kArrayType);
    const Rows rows = db.query(
        "SELECT t.id, t.title, t.created_at, "
        "(SELECT count(*) FROM support_messages m WHERE m.thread_id = t.id AND m.unread <> 0), "
        "(SELECT max(m.created_at) FROM support_messages m WHERE m.thread_id = t.id) "
        "FROM support_threads t WHERE t.account_id = $1 ORDER BY t.id DESC",
        {account.rowId});
    for (const auto& row : rows) {
        // max() over no messages is NULL; such a thread shows its own creation time.
        const std::time_t when = static_cast<std::time_t>(row.isNull(4) ? row.integer(2) : row.integer(4));
        std::tm parts{};
        // The date is the UTC day, whatever the server's time zone: 86400 becomes "1970/01/02".
        gmtime_r(&when, &parts);
        char date[16];
        std::strftime(date, sizeof date, "%Y/%m/%d", &parts);
        rapidjson::Value thread(rapidjson::kArrayType);
        thread.PushBack(row.integer(0), allocator);
        thread.PushBack(text(row.text(1), allocator), allocator);
        thread.PushBack(text(date, allocator), allocator);
        thread.PushBack(row.integer(3), allocator);
        threads.PushBack(thread, allocator);
    }
    return threads;
}

} // namespace server

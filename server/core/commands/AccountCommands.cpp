#include <ctime>

#include "server/core/Accounts.h"
#include "server/core/Command.h"
#include "server/core/NameRules.h"
#include "server/core/RequestFields.h"
#include "server/core/ServerSecret.h"
#include "server/core/UserInfo.h"

namespace server {
namespace {

constexpr size_t kMaxTokenLength = 4096;

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

rapidjson::Value text(const std::string& value, rapidjson::Document::AllocatorType& allocator) {
    return rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator);
}

void addTutorials(CommandContext& ctx) {
    const auto keys = takePendingTutorials(ctx.db, ctx.account);
    if (keys.empty()) return;
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& key : keys) list.PushBack(text(key, ctx.allocator()), ctx.allocator());
    ctx.reply.AddMember("tutorial", list, ctx.allocator());
}

// How stale the recorded login time may get before a refresh writes it: a player returning to
// the home page again and again then costs reads only.
constexpr int64_t kLastLoginResolution = 600;

// "login" and "home" refresh the whole player state; "login" with an empty id makes the account.
// They write only what changed (a new account, a new push token, a stale login time, tutorials
// handed out), so the usual refresh is a read.
void refresh(CommandContext& ctx, bool mayCreate) {
    const std::string userId = requireString(ctx.request, "userId");
    const std::string token = optionalString(ctx.request, "token");
    const std::string osType = optionalString(ctx.request, "osType");
    if (token.size() > kMaxTokenLength || osType.size() > 64 || hasControlCharacters(token) ||
        hasControlCharacters(osType)) {
        throw CommandFailure("リクエストが正しくありません。");
    }
    if (userId.empty() && !mayCreate) throw CommandFailure("ユーザー情報が見つかりません。");
    const int64_t time = now();
    if (userId.empty()) ctx.account = createAccount(ctx.db, ctx.starter, time);
    // One read decides whether anything must be written.
    const Rows seen = ctx.db.query(
        "SELECT a.id, a.user_id, a.token, a.os_type, a.last_login, "
        "(SELECT count(*) FROM pending_tutorials t WHERE t.account_id = a.id) FROM accounts a WHERE a.user_id = $1",
        {ctx.account.userId.empty() ? userId : ctx.account.userId});
    if (seen.empty()) throw CommandFailure("ユーザー情報が見つかりません。");
    const auto row = seen[0];
    ctx.account = Account{row.integer(0), row.text(1)};
    const int64_t lastLogin = row.integer(4);
    if (row.text(2) != token || row.text(3) != osType || time - lastLogin >= kLastLoginResolution || time < lastLogin) {
        ctx.db.needWrite();
        ctx.db.run("UPDATE accounts SET last_login = $1, token = $2, os_type = $3 WHERE id = $4",
                   {time, token, osType, ctx.account.rowId});
    }
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
    if (row.integer(5) > 0) addTutorials(ctx);
}

std::string normalisedToken(std::string value) {
    // Typed by hand: forgive surrounding blanks and capitals, which the ids never contain.
    const auto first = value.find_first_not_of(" \t\r\n");
    const auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    for (char& c : value) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return value;
}

// Take-over: the id and password shown on the old device move the account to this one.
void moveUser(CommandContext& ctx) {
    requireString(ctx.request, "userId"); // the device's current id, possibly empty; not the credential
    const std::string restoreId = normalisedToken(requireString(ctx.request, "restoreId"));
    const std::string restorePass = normalisedToken(requireString(ctx.request, "restorePass"));
    const auto account = findAccount(ctx.db, restoreId);
    // The password is computed even for an unknown id, so both failures take the same time.
    const std::string expected = ctx.secret.takeoverPassword(account ? account->userId : restoreId);
    if (!account || !constantTimeEquals(expected, restorePass)) {
        throw CommandFailure("IDまたはパスワードが違います。");
    }
    ctx.account = *account;
    writeUserInfo(ctx.db, ctx.account, ctx.reply);
}

void getPassword(CommandContext& ctx) {
    ctx.reply.AddMember("password", text(ctx.secret.takeoverPassword(ctx.account.userId), ctx.allocator()),
                        ctx.allocator());
}

void nameChange(CommandContext& ctx) {
    const std::string name = requireString(ctx.request, "name");
    if (!isAcceptableName(name)) {
        throw CommandFailure("名前は２〜８文字以内で入力して下さい");
    }
    ctx.db.run("UPDATE accounts SET user_name = $1 WHERE id = $2", {name, ctx.account.rowId});
    ctx.reply.AddMember("userName", text(name, ctx.allocator()), ctx.allocator());
}

} // namespace

void registerAccountCommands(CommandTable& table) {
    table.add("login", {false, [](CommandContext& ctx) { refresh(ctx, true); }, Access::Read});
    table.add("home", {false, [](CommandContext& ctx) { refresh(ctx, false); }, Access::Read});
    table.add("moveUser", {false, moveUser, Access::Read});
    table.add("getPassword", {true, getPassword, Access::Read});
    table.add("nameChange", {true, nameChange});
}

} // namespace server

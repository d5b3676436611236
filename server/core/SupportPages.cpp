/*
 * Answers a form request with a complete HTML page, either an account's newest messages or one of
 * its threads. supportPage() checks the fields first, then looks up the account and reads the
 * messages in one transaction, with message() turning rows into HTML and page() wrapping the
 * result. The transaction starts as a read and becomes a write only when a viewed thread has
 * unread messages.
 */
#include "server/core/SupportPages.h"

#include <ctime>

#include "server/core/Accounts.h"
#include "server/core/FormBody.h"
#include "server/core/Store.h"

namespace server {
namespace {

// The newest messages page shows this many.
constexpr int64_t kNewestCount = 10;

// Formats seconds since the epoch as UTC, for example 0 as "1970/01/01 00:00".
std::string dateText(int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &parts);
    return text;
}

// Escapes the heading but inserts the content as it is, so callers must pass finished HTML there.
std::string page(const std::string& heading, const std::string& content) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + escapeHtml(heading) +
           "</title></head>\n<body>\n<h1>" + escapeHtml(heading) + "</h1>\n" + content + "</body></html>\n";
}

// One message: who wrote it and when, then its text, one paragraph per line.
std::string message(const Rows::Row& row) {
    std::string out = "<h3>" + std::string(row.integer(0) ? "運営チーム" : "あなた") + "　" + dateText(row.integer(2)) + "</h3>\n";
    const std::string& body = row.text(1);
    size_t start = 0;
    // Empty lines give no paragraph: "a\n\nb" yields "a" and "b". The last line needs no newline,
    // since end then falls on the body's size and the next start lies past it.
    while (start <= body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        if (end > start) out += "<p>" + escapeHtml(std::string_view(body).substr(start, end - start)) + "</p>\n";
        start = end + 1;
    }
    return out;
}

} // namespace

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

SupportPage supportPage(Store& store, std::string_view formBody) {
    const auto userId = formField(formBody, "userId");
    const auto threadText = formField(formBody, "threadId");
    SupportPage result;
    int64_t threadId = 0;
    if (threadText) {
        try {
            threadId = parseInteger(*threadText);
        } catch (const std::exception&) {
            // Marks an unreadable id so that it gets the same 400 answer as a negative one; a
            // missing field leaves 0 and selects the newest messages.
            threadId = -1;
        }
    }
    if (!userId || userId->empty() || threadId < 0) {
        result.status = 400;
        result.html = page("サポート", "<p>リクエストが正しくありません。</p>\n");
        return result;
    }
    store.transact(Access::Read, [&](Session& db) {
        // The work may run more than once, so what an earlier run left in the result is cleared.
        result = {};
        const auto account = findAccount(db, *userId);
        if (!account) {
            result.status = 403;
            result.html = page("サポート", "<p>ユーザー情報が見つかりません。</p>\n");
            return;
        }
        if (!threadText) {
            std::string content;
            for (const auto& row : db.query(
                     "SELECT m.from_operator, m.body, m.created_at FROM support_messages m "
                     "JOIN support_threads t ON t.id = m.thread_id WHERE t.account_id = $1 "
                     "ORDER BY m.created_at DESC, m.id DESC LIMIT $2",
                     {account->rowId, kNewestCount})) {
                content += message(row);
            }
            if (content.empty()) content = "<p>メッセージはまだありません。</p>\n";
            result.html = page("新着メッセージ", content);
            return;
        }
        // The account is part of the condition, so a thread of another account gets the same 404
        // as one that does not exist.
        const Rows thread = db.query("SELECT title FROM support_threads WHERE id = $1 AND account_id = $2",
                                     {threadId, account->rowId});
        if (thread.empty()) {
            result.status = 404;
            result.html = page("サポート", "<p>メッセージが見つかりません。</p>\n");
            return;
        }
        std::string content;
        const Rows messages = db.query(
            "SELECT from_operator, body, created_at, unread FROM support_messages WHERE thread_id = $1 ORDER BY created_at, id",
            {threadId});
        bool unread = false;
        for (const auto& row : messages) {
            content += message(row);
            unread = unread || row.integer(3) != 0;
        }
        if (unread) {
            // In a read transaction this throws and the whole lambda runs again as a write,
            // rebuilding the page before the update.
            db.needWrite();
            db.run("UPDATE support_messages SET unread = 0 WHERE thread_id = $1", {threadId});
        }
        result.html = page(thread[0].text(0), content);
    });
    return result;
}

} // namespace server

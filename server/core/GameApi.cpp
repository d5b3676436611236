#include "server/core/GameApi.h"

#include <ctime>
#include <iostream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "net/envelope/Envelope.h"
#include "server/core/Accounts.h"
#include "server/core/CannedReplies.h"
#include "server/core/Store.h"
#include "server/core/FormBody.h"
#include "server/core/RequestReplies.h"
#include "server/core/ServerError.h"

namespace server {
namespace {

const char* const kBadRequest = "リクエストが正しくありません。";
// How often one server sweeps out old and surplus stored replies.
constexpr int64_t kPruneEverySeconds = 60;

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

} // namespace

std::string failureJson(std::string_view text) {
    rapidjson::Document reply(rapidjson::kObjectType);
    auto& allocator = reply.GetAllocator();
    reply.AddMember("success", false, allocator);
    rapidjson::Value message(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
    rapidjson::Value copy(message, allocator);
    reply.AddMember("error", message, allocator);
    reply.AddMember("message", copy, allocator);
    return envelope::writeCompactJson(reply);
}

GameApi::GameApi(Store& store, const ServerSecret& secret, const StarterKit& starter, const GameContent& content)
    : store_(store), secret_(secret), starter_(starter), content_(content), commands_(makeCommandTable()) {}

std::string GameApi::handle(std::string_view formBody) {
    const auto field = formField(formBody, envelope::kFormField);
    const auto json = field ? envelope::decodeRequest(*field) : std::nullopt;
    return envelope::encodeReply(json ? handleJson(*json) : failureJson(kBadRequest));
}

std::string GameApi::handleJson(std::string_view json) {
    rapidjson::Document request;
    // Iterative parsing: a deeply nested hostile body must not exhaust the stack.
    request.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (request.HasParseError() || !request.IsObject()) return failureJson(kBadRequest);
    const auto mode = request.FindMember("mode");
    if (mode == request.MemberEnd() || !mode->value.IsString()) return failureJson(kBadRequest);
    const std::string_view modeName(mode->value.GetString(), mode->value.GetStringLength());
    if (canned_) {
        if (auto payload = canned_->take(modeName)) return std::move(*payload);
    }
    const CommandSpec* command = commands_.find(modeName);
    if (!command) return failureJson("このコマンドには対応していません。");
    std::string requestId;
    const auto idCheck = requestreplies::readId(request, requestId);
    if (idCheck == requestreplies::IdCheck::Invalid) return failureJson(kBadRequest);
    // Only a command that acts for an account can be matched with its earlier reply.
    const bool replayable = idCheck == requestreplies::IdCheck::Valid && command->needsAccount;

    rapidjson::Document reply(rapidjson::kObjectType);
    std::optional<std::string> replayed;
    std::string recorded; // the reply text, when it was stored
    try {
        // No lock around the command: the store's transactions keep concurrent commands apart.
        store_.transact(command->access, [&](Session& db) {
            // A retried attempt starts from an empty reply.
            reply.SetObject();
            reply.AddMember("success", true, reply.GetAllocator());
            CommandContext ctx{db, secret_, starter_, request, Account{}, reply, content_};
            if (command->needsAccount) {
                const auto userId = request.FindMember("userId");
                std::optional<Account> account;
                if (userId != request.MemberEnd() && userId->value.IsString()) {
                    account = findAccount(db, std::string_view(userId->value.GetString(), userId->value.GetStringLength()));
                }
                if (!account) throw CommandFailure("ユーザー情報が見つかりません。");
                ctx.account = *account;
            }
            // A command that changes nothing needs no memory of its reply: a repeat is harmless.
            replayed.reset();
            recorded.clear();
            if (replayable && db.writable()) {
                replayed = requestreplies::find(db, ctx.account.rowId, requestId, modeName);
                if (replayed) return;
            }
            command->handler(ctx);
            if (replayable && db.writable()) {
                recorded = envelope::writeCompactJson(reply);
                requestreplies::record(db, ctx.account.rowId, requestId, modeName, recorded, now());
            }
        });
    } catch (const CommandFailure& failure) {
        return failureJson(failure.what());
    } catch (const std::exception& error) {
        // Logged for the operator; the player only learns that the command failed.
        std::cerr << "gdt-server: command \"" << mode->value.GetString() << "\" failed: " << error.what() << std::endl;
        return failureJson("サーバーでエラーが発生しました。");
    }
    if (replayed) return std::move(*replayed);
    if (!recorded.empty()) {
        pruneStoredReplies();
        return recorded;
    }
    return envelope::writeCompactJson(reply);
}

void GameApi::pruneStoredReplies() {
    const int64_t at = now();
    int64_t due = nextPrune_.load();
    if (at < due || !nextPrune_.compare_exchange_strong(due, at + kPruneEverySeconds)) return;
    try {
        // Every account that stored a reply since this server's last sweep (all of them on the
        // first), with an interval's slack for commands that were running across it.
        const int64_t lastSweep = due - kPruneEverySeconds;
        requestreplies::prune(store_, at, due == 0 ? 0 : lastSweep - kPruneEverySeconds);
    } catch (const std::exception& error) {
        // The command itself is done; the next sweep tries again.
        std::cerr << "gdt-server: pruning stored replies failed: " << error.what() << std::endl;
    }
}

} // namespace server

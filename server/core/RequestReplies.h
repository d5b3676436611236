#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace server {

class Session;
class Store;

// Replies already sent, by (account, "requestId"). A client that lost a reply sends the same
// request again with the same id; the repeat gets the stored reply instead of drawing, buying or
// paying a second time. Each reply is written in the transaction of the command that made it, so
// every server on the store agrees whether a request was done.
namespace requestreplies {

// Longer ids, or ids that are not plain hex, are refused: they come from outside.
constexpr size_t kMaxIdLength = 64;
// A client resends only its latest request, and only for as long as it waits for it.
constexpr int64_t kKeepSeconds = 24 * 60 * 60;
constexpr int kKeepPerAccount = 16;

enum class IdCheck { Absent, Valid, Invalid };
// The request's "requestId"; `id` is set when Valid.
IdCheck readId(const rapidjson::Value& request, std::string& id);

// The reply stored for this request, if any. A stored reply of another command under the same
// id is refused (CommandFailure): it would be read as the wrong reply.
std::optional<std::string> find(Session& db, int64_t account, std::string_view id, std::string_view mode);

// Stores the reply and drops the account's entries past the age or the count.
void record(Session& db, int64_t account, std::string_view id, std::string_view mode, std::string_view reply,
            int64_t now);

// Drops every account's entries older than kKeepSeconds, in a transaction of its own.
void pruneExpired(Store& store, int64_t now);

} // namespace requestreplies
} // namespace server

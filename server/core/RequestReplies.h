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

// Stores the reply, in the command's transaction.
void record(Session& db, int64_t account, std::string_view id, std::string_view mode, std::string_view reply,
            int64_t now);

// Drops entries older than kKeepSeconds and, of the accounts that stored one at or after
// `activeSince`, all but the kKeepPerAccount newest; in a transaction of its own. Done in one
// sweep now and then rather than on every write, which would cost a write command a good part
// of its time.
void prune(Store& store, int64_t now, int64_t activeSince);

} // namespace requestreplies
} // namespace server

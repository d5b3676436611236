#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Replies the tests script in place of a command's own: the next N requests of a mode get this
// text as their reply payload, and the command does not run (nothing in the store changes).
// Hostile replies are played through here rather than through mocks in the client.
class CannedReplies {
public:
    static constexpr int kMaxCount = 1000000;

    // Queued after what that mode already holds; `count` is clamped to [1, kMaxCount].
    void add(std::string mode, std::string payload, long long count);
    void clear();
    // The payload for this request's mode, if one is queued; consumes one.
    std::optional<std::string> take(std::string_view mode);
    long long pending() const;

private:
    struct Entry {
        std::string payload;
        int remaining;
    };
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<Entry>, std::less<>> entries_;
};

// Reads the control's body, {"mode": text, "count": n (default 1), and "reply": any JSON value or
// "raw": text sent as it stands}, into a mode and a payload; nullopt with `why` set when it is
// not one.
struct CannedRequest {
    std::string mode;
    std::string payload;
    long long count = 1;
};
std::optional<CannedRequest> parseCannedRequest(std::string_view body, std::string& why);

} // namespace server

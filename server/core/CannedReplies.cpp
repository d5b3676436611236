/*
 * Keeps scripted replies in one queue per mode and hands them out in the order they were added,
 * and reads the JSON request that describes one. The queues are shared between threads, so each
 * method that touches them holds the mutex throughout.
 */
#include "server/core/CannedReplies.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"

namespace server {

void CannedReplies::add(std::string mode, std::string payload, long long count) {
    // Clamped before narrowing to int, so a huge count cannot wrap: 0 becomes 1 and 5000000
    // becomes 1000000. Each entry therefore starts with at least one use.
    const int clamped = static_cast<int>(std::clamp<long long>(count, 1, kMaxCount));
    std::lock_guard lock(mutex_);
    entries_[std::move(mode)].push_back(Entry{std::move(payload), clamped});
}

void CannedReplies::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::optional<std::string> CannedReplies::take(std::string_view mode) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(mode);
    if (it == entries_.end()) return std::nullopt;
    // A queue in the map is never empty, since the last use erases it below; that makes front()
    // valid here. Text A queued twice and then B once yields A, A, B, then nullopt.
    auto& queue = it->second;
    // Copied rather than moved, because the entry may have uses left.
    std::string payload = queue.front().payload;
    if (--queue.front().remaining <= 0) queue.pop_front();
    if (queue.empty()) entries_.erase(it);
    return payload;
}

long long CannedReplies::pending() const {
    std::lock_guard lock(mutex_);
    long long total = 0;
    for (const auto& [mode, queue] : entries_) {
        for (const auto& entry : queue) total += entry.remaining;
    }
    return total;
}

std::optional<CannedRequest> parseCannedRequest(std::string_view body, std::string& why) {
    rapidjson::Document doc;
    // The iterative parser keeps deeply nested input off the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        why = "want a JSON object";
        return std::nullopt;
    }
    CannedRequest request;
    const auto mode = doc.FindMember("mode");
    if (mode == doc.MemberEnd() || !mode->value.IsString() || mode->value.GetStringLength() == 0) {
        why = "want \"mode\": the command to answer";
        return std::nullopt;
    }
    request.mode.assign(mode->value.GetString(), mode->value.GetStringLength());
    const auto count = doc.FindMember("count");
    if (count != doc.MemberEnd()) {
        // Stricter than add: a count of 0 is refused here, not raised to 1.
        if (!count->value.IsInt64() || count->value.GetInt64() < 1) {
            why = "want \"count\" >= 1";
            return std::nullopt;
        }
        request.count = count->value.GetInt64();
    }
    const auto reply = doc.FindMember("reply");
    const auto raw = doc.FindMember("raw");
    // The two tests are equal when both keys are missing or both are present, and either case is
    // refused.
    if ((reply == doc.MemberEnd()) == (raw == doc.MemberEnd())) {
        why = "want exactly one of \"reply\" (JSON) and \"raw\" (text)";
        return std::nullopt;
    }
    if (reply != doc.MemberEnd()) {
        // Any JSON value will do, even null, which becomes the text "null".
        request.payload = envelope::writeCompactJson(reply->value);
    } else if (raw->value.IsString()) {
        request.payload.assign(raw->value.GetString(), raw->value.GetStringLength());
    } else {
        why = "want \"raw\" as text";
        return std::nullopt;
    }
    return request;
}

} // namespace server

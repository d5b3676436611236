#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Faults the tests ask for: the next N matching requests misbehave in one way.
enum class FaultMode {
    Status500, // answer 500
    Status404, // answer 404
    Hang,      // answer only after a long wait (past the client's time-out)
    Close,     // close the connection without an answer
    Garbage,   // 200 with a body that is no envelope / not the file
    Truncate,  // 200 announcing the full length, then the connection drops half-way
    Short,     // 200 with only the first half of the body (a complete, shorter answer)
    Late500,   // the request is served, then answered 500 (a proxy failing after the work was done)
};

std::optional<FaultMode> parseFaultMode(std::string_view name);
std::string_view faultModeName(FaultMode mode);

struct Fault {
    FaultMode mode = FaultMode::Status500;
    std::chrono::milliseconds hang{0};
};

class FaultInjector {
public:
    // Larger asks are cut to these, so no count or time sum can overflow.
    static constexpr int kMaxCount = 1000000;
    static constexpr std::chrono::milliseconds kMaxHang = std::chrono::hours(1);

    // Applies to requests whose path starts with `pathPrefix` (empty: every path but the controls).
    // `count` and `hang` are clamped to [1, kMaxCount] and [0, kMaxHang].
    void add(FaultMode mode, long long count, std::string pathPrefix, std::chrono::milliseconds hang);
    void clear();
    // The fault for this request, if any rule still has a count left; consumes one.
    std::optional<Fault> take(std::string_view path);
    long long pending() const;

private:
    struct Rule {
        FaultMode mode;
        int remaining;
        std::string pathPrefix;
        std::chrono::milliseconds hang;
    };
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
};

} // namespace server

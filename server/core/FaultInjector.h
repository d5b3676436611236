#pragma once

#include <chrono>
#include <condition_variable>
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
};

std::optional<FaultMode> parseFaultMode(std::string_view name);
std::string_view faultModeName(FaultMode mode);

struct Fault {
    FaultMode mode = FaultMode::Status500;
    std::chrono::milliseconds hang{0};
};

class FaultInjector {
public:
    // Applies to requests whose path starts with `pathPrefix` (empty: every path but the controls).
    void add(FaultMode mode, int count, std::string pathPrefix, std::chrono::milliseconds hang);
    void clear();
    // The fault for this request, if any rule still has a count left; consumes one.
    std::optional<Fault> take(std::string_view path);
    int pending() const;

    // Waits for `duration`, or until shutdown() so that stopping the server never waits for a hang.
    void hang(std::chrono::milliseconds duration);
    void shutdown();

private:
    struct Rule {
        FaultMode mode;
        int remaining;
        std::string pathPrefix;
        std::chrono::milliseconds hang;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Rule> rules_;
    bool shuttingDown_ = false;
};

} // namespace server

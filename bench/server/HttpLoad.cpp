// Load for the HTTP benchmarks that wrk cannot make: idle connections held open while new ones
// are timed, and game commands from many keep-alive connections. Prints one line of figures.
//   gdt-bench-http idle-latency PORT PATH [IDLE] [SAMPLES]
//   gdt-bench-http api PORT login|home CONNECTIONS SECONDS
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"
#include "tests/server/RawHttp.h"

namespace {

using Clock = std::chrono::steady_clock;
using servertest::RawConnection;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Holds idleCount connections open in a local vector while the samples run, so the server carries
// them through each timed request. The first failure returns 1 without printing figures.
int idleLatency(int port, const std::string& path, int idleCount, int samples) {
    std::vector<RawConnection> idle;
    // Reserving first means the open connections are not moved by a growing vector.
    idle.reserve(static_cast<size_t>(idleCount));
    for (int i = 0; i < idleCount; ++i) {
        idle.emplace_back(port);
        // Some have been used once, the rest only connected (as a client's pre-opened pool).
        if (!idle.back().connected() ||
            (i % 10 == 0 && (!idle.back().send(servertest::getRequest(path)) || !idle.back().read()))) {
            std::fprintf(stderr, "idle connection %d failed\n", i);
            return 1;
        }
    }
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        // The clock starts before the connection is built, so a sample covers connecting, sending
        // and reading the reply.
        const auto begin = Clock::now();
        RawConnection fresh(port);
        const auto reply = fresh.send(servertest::getRequest(path)) ? fresh.read(std::chrono::seconds(60)) : std::nullopt;
        if (!reply || reply->status != 200) {
            std::fprintf(stderr, "request %d failed\n", i);
            return 1;
        }
        times.push_back(ms(Clock::now() - begin));
    }
    // Percentiles are read by index from the sorted times: with 200 samples p50 is times[100], p99
    // is times[198] and the maximum is times[199].
    std::sort(times.begin(), times.end());
    std::printf("idle=%d new-request latency ms: p50 %.3f p99 %.3f max %.3f\n", idleCount, times[times.size() / 2],
                times[times.size() * 99 / 100], times.back());
    return 0;
}

// Runs one game command and waits for its answer. Failures in sending, HTTP status, decoding or
// JSON, and a reply whose "success" is not true, all give nullopt, so callers cannot tell them
// apart.
std::optional<rapidjson::Document> command(RawConnection& connection, const std::string& json) {
    const std::string body = "data=" + envelope::encodeRequest(json);
    if (!connection.send(servertest::postRequest("/gdt", body))) return std::nullopt;
    const auto reply = connection.read(std::chrono::seconds(30));
    if (!reply || reply->status != 200) return std::nullopt;
    const auto text = envelope::decodeReply(reply->body);
    if (!text) return std::nullopt;
    rapidjson::Document doc;
    doc.Parse(text->c_str());
    // A failed parse leaves this new document null, so IsObject also catches malformed JSON. It
    // has to come first, because HasMember needs an object.
    if (!doc.IsObject() || !doc.HasMember("success") || !doc["success"].IsTrue()) return std::nullopt;
    return doc;
}

// Runs one thread per connection: each logs in, waits for go, then sends commands one after
// another until its time is up. A thread stops at its first failure, so failed counts threads, not
// commands.
int api(int port, const std::string& mode, int connections, double seconds) {
    std::atomic<long> done{0}, failed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
        // Capturing by reference works because the threads are joined before these locals go away.
        threads.emplace_back([&] {
            RawConnection connection(port);
            const auto account = command(connection, R"({"mode": "login", "userId": "", "osType": "Android"})");
            if (!account || !(*account)["userId"].IsString()) {
                ++failed;
                return;
            }
            // Built once and sent repeatedly: mode home with user "7" gives {"mode": "home",
            // "userId": "7"}.
            const std::string request =
                R"({"mode": ")" + mode + R"(", "userId": ")" + (*account)["userId"].GetString() + "\"}";
            while (!go) std::this_thread::yield();
            // The deadline is checked only between commands, so one started just before it still
            // finishes and counts.
            const auto until = Clock::now() + std::chrono::duration<double>(seconds);
            while (Clock::now() < until) {
                if (!command(connection, request)) {
                    ++failed;
                    return;
                }
                ++done;
            }
        });
    }
    // Accounts are made before the clock starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200 + connections * 5));
    const auto begin = Clock::now();
    go = true;
    for (auto& thread : threads) thread.join();
    // The rate divides by the time measured up to the last join, not by the requested seconds,
    // because final commands may overrun.
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("%s connections=%d requests/s %.0f failed %ld\n", mode.c_str(), connections,
                static_cast<double>(done) / elapsed, static_cast<long>(failed));
    return failed > 0 ? 1 : 0;
}

} // namespace

// Exit status is 0 for a completed run, 1 when a connection or request failed and 2 for wrong
// usage.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "idle-latency") {
        return idleLatency(std::stoi(args[1]), args[2], args.size() > 3 ? std::stoi(args[3]) : 2000,
                           args.size() > 4 ? std::stoi(args[4]) : 200);
    }
    if (args.size() == 5 && args[0] == "api") {
        return api(std::stoi(args[1]), args[2], std::stoi(args[3]), std::stod(args[4]));
    }
    std::fprintf(stderr, "usage: gdt-bench-http idle-latency PORT PATH [IDLE] [SAMPLES]\n"
                         "       gdt-bench-http api PORT login|home CONNECTIONS SECONDS\n");
    return 2;
}

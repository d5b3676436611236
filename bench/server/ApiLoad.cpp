// Keeps N keep-alive connections busy with one game command for a fixed time and reports
// requests per second, latency and the CPU time the serving processes spent per request.
//   gdt-bench-server-api --url http://127.0.0.1:PORT/gdt --mode login|home|battle --connections N --seconds S
// "battle" times one whole battle: "battleStart" of the one-wave sample area and its "stageEnd".
// --request-ids 1 gives both a new "requestId", as the game sends them (the server then stores
// each reply).
//                 [--cpu-root PID]... [--db-root PID] [--label TEXT]
// --cpu-root counts that process and all its descendants (server, nginx workers, database
// backends); --db-root (also a --cpu-root) is shown apart as the database's share. The load
// generator itself is never counted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "net/envelope/Envelope.h"

namespace {

using Clock = std::chrono::steady_clock;

// Puts a steady load on one server URL and prints a single result line. main parses the target,
// makes an account for each connection and starts one thread per connection, which posts, waits
// for the reply and posts again until the time is up. A thread writes only to its own latency
// list, and the lists are merged after all threads are joined; the stop flag and the failure count
// are atomic. The CPU time of the serving processes is read from /proc before and after, and the
// difference is divided by the requests completed.
struct Target {
    std::string host;
    int port = 0;
    std::string path;
};

// Splits by position: after the scheme, "HOST:8080/gdt" gives host "HOST", port 8080 and path
// "/gdt". The port has to be written out, as no default is filled in. Another scheme throws.
Target parseUrl(const std::string& url) {
    const std::string prefix = "http://";
    if (url.rfind(prefix, 0) != 0) throw std::runtime_error("only http:// URLs: " + url);
    const auto rest = url.substr(prefix.size());
    const auto slash = rest.find('/');
    const auto hostPort = rest.substr(0, slash);
    const auto colon = hostPort.rfind(':');
    Target target;
    target.host = hostPort.substr(0, colon);
    target.port = std::atoi(hostPort.substr(colon + 1).c_str());
    // With no slash, the host part above runs to the end of the text and the path becomes "/".
    target.path = slash == std::string::npos ? "/" : rest.substr(slash);
    return target;
}

// One kept-open socket, opened by the first post and reused until a failure or a closing reply. It
// has no locking, so a thread needs its own instance.
class Connection {
public:
    explicit Connection(const Target& target) : target_(target) {}
    ~Connection() { close(); }

    // One request; the reply body, or nothing on a transport or status failure.
    std::optional<std::string> post(const std::string& body) {
        // The server may have dropped an idle connection, which shows only on use, so a failed
        // exchange is repeated once on a new socket. A status other than 200 also counts as
        // failed, so a command can reach the server twice, with the same body and the same request
        // id. A refused connection is not repeated.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !open()) return std::nullopt;
            std::string request = "POST " + target_.path + " HTTP/1.1\r\nHost: " + target_.host +
                                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\n\r\n" + body;
            if (!sendAll(request)) {
                close();
                continue;
            }
            auto reply = readReply();
            if (reply) return reply;
            close();
        }
        return std::nullopt;
    }

private:
    bool open() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // inet_pton reads numeric addresses only, so the URL has to carry an IPv4 address and not
        // a host name.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(target_.port));
        ::inet_pton(AF_INET, target_.host.c_str(), &address.sin_addr);
        // Sends small requests at once instead of letting the system hold them back to join them
        // with later data, which would show up as latency.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close();
            return false;
        }
        // Bytes left from the former connection would otherwise be read as the start of the next
        // reply.
        buffer_.clear();
        return true;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // The value -1 marks the socket as closed: a second call does nothing, and the next post
        // opens a new one.
        fd_ = -1;
    }
    bool sendAll(const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the peer into an error result; without it SIGPIPE would end the
            // process.
            const ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    bool fill() {
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
        // Zero means the server closed the connection and a negative value means an error; either
        // way no more of this reply will come.
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }
    std::optional<std::string> readReply() {
        size_t headerEnd;
        while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!fill()) return std::nullopt;
        }
        std::string headers = buffer_.substr(0, headerEnd);
        // Header names may come in any case, so the search runs on a lowered copy; the body stays
        // untouched in the buffer.
        for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool ok = headers.rfind("http/1.1 200", 0) == 0;
        const auto lengthAt = headers.find("content-length:");
        // The length is the only way the end of a body is found here, so a reply without one, such
        // as a chunked reply, counts as a failure.
        if (lengthAt == std::string::npos) return std::nullopt;
        // 15 is the length of "content-length:"; strtoul skips the blank that follows and stops at
        // the line end.
        const size_t length = std::strtoul(headers.c_str() + lengthAt + 15, nullptr, 10);
        const bool closes = headers.find("connection: close") != std::string::npos;
        // The 4 is the blank line after the headers: with headerEnd at 120 and a length of 50, the
        // reply is complete at 174 bytes.
        while (buffer_.size() < headerEnd + 4 + length) {
            if (!fill()) return std::nullopt;
        }
        std::string body = buffer_.substr(headerEnd + 4, length);
        // Removes just this reply, so bytes received beyond it stay for the next read.
        buffer_.erase(0, headerEnd + 4 + length);
        if (closes) close();
        if (!ok) return std::nullopt;
        return body;
    }

    Target target_;
    int fd_ = -1;
    std::string buffer_;
};

// The mode and the user id are copied into the document's allocator, while the literals are only
// pointed to, which is fine because they live as long as the program.
std::string commandBody(const std::string& mode, const std::string& userId) {
    rapidjson::Document request(rapidjson::kObjectType);
    auto& a = request.GetAllocator();
    request.AddMember("mode", rapidjson::Value(mode.c_str(), a), a);
    request.AddMember("userId", rapidjson::Value(userId.c_str(), a), a);
    request.AddMember("token", "", a);
    request.AddMember("osType", "Android", a);
    return envelope::requestBody(request);
}

// A new request id per request (counting is enough: only its uniqueness per account matters).
std::string nextRequestId() {
    // Shared by all threads, so the increment has to be atomic. The first id is 0000000000000001,
    // and the count starts again with each process, whose accounts are new as well.
    static std::atomic<unsigned long> serial{0};
    char text[32];
    std::snprintf(text, sizeof text, "%016lx", ++serial);
    return text;
}

void addRequestId(rapidjson::Document& request, bool withId) {
    if (!withId) return;
    const std::string id = nextRequestId();
    // The id is copied into the document because the local string ends with this function.
    request.AddMember("requestId", rapidjson::Value(id.c_str(), request.GetAllocator()), request.GetAllocator());
}

std::string battleBody(const std::string& userId, bool withId) {
    rapidjson::Document request(rapidjson::kObjectType);
    auto& a = request.GetAllocator();
    addRequestId(request, withId);
    request.AddMember("mode", "battleStart", a);
    request.AddMember("userId", rapidjson::Value(userId.c_str(), a), a);
    request.AddMember("areaId", "Pellunor_0001", a);
    request.AddMember("partyIdx", 0, a);
    request.AddMember("extraMember", 0, a);
    return envelope::requestBody(request);
}

// `battleId` must be the number from the user's own battleStart reply, so this body cannot be
// prepared ahead.
std::string stageEndBody(const std::string& userId, int battleId, bool withId) {
    rapidjson::Document request(rapidjson::kObjectType);
    auto& a = request.GetAllocator();
    addRequestId(request, withId);
    request.AddMember("mode", "stageEnd", a);
    request.AddMember("userId", rapidjson::Value(userId.c_str(), a), a);
    request.AddMember("battleId", battleId, a);
    request.AddMember("status", 9, a);
    // The value is JSON text inside a string member, not a nested object; the same goes for
    // analysisData below.
    request.AddMember("clearData", R"({"clearData": {"1101": true}, "missionFlg": {}})", a);
    request.AddMember("analysisData", R"({"answerTimes": [2.5], "attackDameges": [30], "receiveDameges": [], "nodead_clear": true, "combo": 1})", a);
    return envelope::requestBody(request);
}

// Gives nothing for a missing body, one that cannot be decoded, or a reply whose "success" is not
// true. HasMember is asked first because rapidjson's operator[] needs the member to exist.
std::optional<rapidjson::Document> decode(const std::optional<std::string>& body) {
    if (!body) return std::nullopt;
    const auto json = envelope::decodeReply(*body);
    if (!json) return std::nullopt;
    rapidjson::Document reply;
    reply.Parse(json->c_str(), json->size());
    if (!reply.IsObject() || !reply.HasMember("success") || !reply["success"].IsTrue()) return std::nullopt;
    return reply;
}

// utime + stime of `roots` and every descendant, in seconds.
double cpuSeconds(const std::vector<int>& roots) {
    std::map<int, int> parent;
    std::map<int, double> cpu;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        // A process may end between the listing and this read; its text is then empty and the
        // missing bracket below skips it.
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The program name stands in brackets and may itself hold blanks or brackets, so the
        // fields are counted from the last closing one.
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        std::vector<std::string> values;
        while (fields >> field) values.push_back(field);
        // After the name, values[0] is the state, [1] the parent, [11] the user time and [12] the
        // system time, so 13 fields are needed.
        if (values.size() < 13) continue;
        const int pid = std::atoi(name.c_str());
        parent[pid] = std::atoi(values[1].c_str());
        // The kernel counts in clock ticks: at 100 per second, 250 ticks are 2.5 s.
        cpu[pid] = (std::atof(values[11].c_str()) + std::atof(values[12].c_str())) / tick;
    }
    double total = 0;
    for (const auto& [pid, seconds] : cpu) {
        // Climbs from each process towards its ancestors until it meets a root. The break counts a
        // process once even when several roots lie above it, and the depth limit ends the climb if
        // the parent links, read at slightly different moments, form a ring.
        for (int p = pid, depth = 0; p > 1 && depth < 64; p = parent.count(p) ? parent[p] : 0, ++depth) {
            if (std::find(roots.begin(), roots.end(), p) != roots.end()) {
                total += seconds;
                break;
            }
        }
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    std::string url, mode = "home", label = "-";
    int connections = 1;
    double seconds = 3;
    bool requestIds = false;
    std::vector<int> roots, dbRoots;
    // Options are read as pairs of name and value, so a last word without a value is not looked
    // at; if that leaves no URL, the usage text follows.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--url") url = value;
        else if (arg == "--mode") mode = value;
        else if (arg == "--connections") connections = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--seconds") seconds = std::atof(value.c_str());
        else if (arg == "--cpu-root") roots.push_back(std::atoi(value.c_str()));
        else if (arg == "--db-root") dbRoots.push_back(std::atoi(value.c_str()));
        else if (arg == "--label") label = value;
        else if (arg == "--request-ids") requestIds = value == "1";
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (url.empty() || (mode != "login" && mode != "home" && mode != "battle")) {
        std::fprintf(stderr, "usage: gdt-bench-server-api --url URL --mode login|home|battle --connections N --seconds S "
                             "[--cpu-root PID]... [--label TEXT] [--request-ids 1]\n");
        return 2;
    }
    const Target target = parseUrl(url);

    // One account per connection, made before the clock starts; the timed commands then only read.
    std::vector<std::string> bodies(static_cast<size_t>(connections));
    std::vector<std::string> users(static_cast<size_t>(connections));
    const bool battle = mode == "battle";
    {
        Connection setup(target);
        for (auto& body : bodies) {
            const auto reply = decode(setup.post(commandBody("login", "")));
            if (!reply) {
                std::fprintf(stderr, "gdt-bench-server-api: cannot make an account at %s\n", url.c_str());
                return 1;
            }
            // The position of `body` in its vector is also the connection's number. This holds
            // because both vectors have the same size and do not grow.
            users[static_cast<size_t>(&body - bodies.data())] = (*reply)["userId"].GetString();
            // For a battle this body carries no request id; when ids are asked for, the threads
            // build a new body for each start instead.
            body = battle ? battleBody((*reply)["userId"].GetString(), false) : commandBody(mode, (*reply)["userId"].GetString());
            decode(setup.post(commandBody("home", (*reply)["userId"].GetString()))); // hands out the first tutorials
        }
    }

    std::atomic<bool> run{true};
    std::atomic<long> failures{0};
    // Sized before the threads start, so the inner lists do not move while threads append to them.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
    std::vector<std::thread> threads;
    for (int pid : dbRoots) {
        // The database is counted in the total as well as on its own, so its share is part of the
        // first CPU figure and not an addition to it.
        if (std::find(roots.begin(), roots.end(), pid) == roots.end()) roots.push_back(pid);
    }
    const double cpuBefore = cpuSeconds(roots);
    const double dbBefore = cpuSeconds(dbRoots);
    const auto start = Clock::now();
    for (int c = 0; c < connections; ++c) {
        // `c` is copied because the loop changes it while threads are starting; the rest is taken
        // by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, c] {
            Connection connection(target);
            auto& mine = latencies[static_cast<size_t>(c)];
            // For login and home only replies up to the first good one are decoded; after that a
            // 200 status is enough, which keeps the generator's own work small.
            bool checked = false;
            // The flag is read between rounds only, so a request under way when time runs out is
            // finished and counted.
            while (run) {
                const auto t0 = Clock::now();
                auto reply = connection.post(battle && requestIds ? battleBody(users[static_cast<size_t>(c)], true)
                                                                  : bodies[static_cast<size_t>(c)]);
                if (battle) {
                    // The report needs the battle's number, so every start is read.
                    const auto started = decode(reply);
                    // The clock from t0 covers both posts and the decoding between them, so one
                    // latency is one whole battle. If either step fails, the round gives one
                    // failure and no latency.
                    reply = started ? connection.post(stageEndBody(users[static_cast<size_t>(c)], (*started)["battleId"].GetInt(), requestIds))
                                    : std::nullopt;
                    if (!decode(reply)) reply.reset();
                }
                if (!reply || (!checked && !decode(reply))) {
                    ++failures;
                    continue;
                }
                checked = true;
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    run = false;
    for (auto& thread : threads) thread.join();
    // Taken after the joins, so the time of the last unfinished requests is in the divisor just as
    // those requests are in the count.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds(roots) - cpuBefore;
    const double db = cpuSeconds(dbRoots) - dbBefore;

    std::vector<double> all;
    for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    // Picks a sample without interpolating, rounding the index down: of 200 latencies the median
    // is index 99 and the 99th percentile index 197. An empty list gives 0.
    auto percentile = [&](double p) { return all.empty() ? 0.0 : all[static_cast<size_t>(p * (all.size() - 1))]; };
    const double rate = static_cast<double>(all.size()) / elapsed;
    // Microseconds of CPU per completed round: 1.5 s over 3,000 rounds is 500. A dash stands for
    // no process given or nothing completed.
    auto perRequest = [&](const std::vector<int>& which, double seconds) {
        return which.empty() || all.empty() ? std::string("-")
                                            : std::to_string(static_cast<long>(seconds * 1e6 / static_cast<double>(all.size())));
    };
    // Fixed column widths let the lines of several runs form a table: label, mode, connections,
    // rate, median and 99th percentile in milliseconds, CPU and database CPU in microseconds,
    // failures. The exit status stays 0 when requests failed, so a caller has to read the last
    // column.
    std::printf("%-22s %-6s %5d %10.0f %8.2f %8.2f %10s %9s %6ld\n", label.c_str(), mode.c_str(), connections, rate,
                percentile(0.5), percentile(0.99), perRequest(roots, cpu).c_str(), perRequest(dbRoots, db).c_str(),
                failures.load());
    return 0;
}

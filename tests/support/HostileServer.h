#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A small HTTP server on 127.0.0.1 that answers each path the way a test scripts it, lies
// included: a Content-Length that is not the body's, no length at all, a body that never ends.
// Every answer closes its connection. Bounded: one body sends at most kMaxBodyBytes, and
// stopping ends every connection at once.
class HostileServer {
public:
    static constexpr int64_t kMaxBodyBytes = int64_t(3) << 30;
    static constexpr size_t kMaxRequestBody = 1 << 20;

    struct Reply {
        int status = 200;
        std::string body;
        // The Content-Length header: -1 sends none (the closing connection ends the body), -2
        // sends the true length of what is sent.
        int64_t declaredLength = -2;
        // Bytes sent: the body repeated to this length; -1 sends the body once.
        int64_t sendBytes = -1;
    };

    HostileServer();
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& path) const;

    // The answer for a path (without query); unknown paths get 404.
    void serve(const std::string& path, Reply reply);
    void serve(const std::string& path, const std::string& body) { serve(path, Reply{200, body}); }
    // Requests that arrived for the path, and body bytes the server got to send for it.
    int requests(const std::string& path) const;
    int64_t bytesSent(const std::string& path) const;
    void resetCounts();
    // The body of the last request for the path, as it arrived.
    std::string lastBody(const std::string& path) const;

    void stop();

private:
    void acceptLoop();
    void answer(int socket);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::map<std::string, int> requests_;
    std::map<std::string, std::string> lastBodies_;
    std::map<std::string, int64_t> sent_;
    std::vector<std::thread> connections_;
    std::vector<int> openSockets_;
};

} // namespace testsupport

#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace servertest {

struct RawResponse {
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// One TCP connection to 127.0.0.1 driven byte by byte, for what curl will not do: pipelining,
// slow senders, idle keep-alive connections by the thousand.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const std::string& bytes);
    // The next answer (by Content-Length), or nothing when the connection ends or time runs out.
    std::optional<RawResponse> read(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                    bool headOnly = false);
    // True when the server closes the connection within `timeout` (bytes it sends are skipped).
    bool closedWithin(std::chrono::milliseconds timeout);

private:
    bool fill(std::chrono::steady_clock::time_point deadline);

    int fd_ = -1;
    std::string pending_;
};

std::string getRequest(const std::string& path, const std::string& extraHeaders = "");
std::string postRequest(const std::string& path, const std::string& body);

} // namespace servertest

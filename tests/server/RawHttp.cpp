/*
 * Speaks HTTP/1.1 to a local port over a plain socket, leaving the caller in control of when each
 * byte is sent. Received bytes collect in pending_, from which read cuts one answer at a time and
 * leaves the rest for the next call. An fd_ of -1 means no connection, and the methods check for
 * it.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace servertest {

RawConnection::RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without this, the system may hold back small writes and join them, which would spoil tests
    // that send slowly.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd_);
        // Keeps the destructor from closing the same descriptor again and makes connected() false.
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

RawConnection::RawConnection(RawConnection&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) {
    // Only one object may close the socket.
    other.fd_ = -1;
}

bool RawConnection::send(const std::string& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
        // One call may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing
        // to a closed connection into an error return instead of a signal that ends the process.
        const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return fd_ >= 0;
}

// Takes a point in time, not a duration, so repeated calls from one read share a single time
// limit. False means time ran out, the peer closed or an error occurred.
bool RawConnection::fill(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (fd_ < 0 || left.count() <= 0) return false;
    pollfd entry{fd_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[16384];
    const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(got));
    return true;
}

std::optional<RawResponse> RawConnection::read(std::chrono::milliseconds timeout, bool headOnly) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t end = 0;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (!fill(deadline)) return std::nullopt;
    }
    RawResponse response;
    const std::string head = pending_.substr(0, end);
    if (std::sscanf(head.c_str(), "HTTP/1.%*d %d", &response.status) != 1) return std::nullopt;
    // Starts at the line break after the status line, so that line is skipped. The last header has
    // no break after it and runs to the end of head.
    for (size_t line = head.find("\r\n"); line != std::string::npos;) {
        const size_t next = head.find("\r\n", line + 2);
        const std::string text = head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
        const auto colon = text.find(':');
        if (colon != std::string::npos) {
            std::string name = text.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            response.headers[name] = text.substr(text.find_first_not_of(' ', colon + 1));
        }
        line = next;
    }
    size_t length = 0;
    // An answer to HEAD may state a length but sends no body, so headOnly stops read from waiting
    // for one. Without a Content-Length the body is left empty.
    if (!headOnly && response.headers.count("content-length")) length = std::stoul(response.headers["content-length"]);
    pending_.erase(0, end + 4);
    while (pending_.size() < length) {
        if (!fill(deadline)) return std::nullopt;
    }
    response.body = pending_.substr(0, length);
    // With pipelining, the next answer may already follow; only this body is removed.
    pending_.erase(0, length);
    return response;
}

bool RawConnection::closedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (fd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        // A reset counts as closed too, not just an orderly end.
        if (::recv(fd_, buffer, sizeof(buffer), 0) <= 0) return true;
    }
    return true;
}

// Each extra header must bring its own line break, since the final one here ends the head.
std::string getRequest(const std::string& path, const std::string& extraHeaders) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

std::string postRequest(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace servertest

/*
 * Runs a scripted HTTP server on the loopback address. One thread accepts connections, and each
 * connection gets its own thread that reads a request, copies the reply for its path, sends it and
 * closes. mutex_ guards the maps, the thread list and the socket list, which the test shares with
 * those threads. The waiting loops poll for 100 ms at a time and then look at stopping_, so stop()
 * can join them all.
 */
#include "tests/support/HostileServer.h"

#include <cctype>
#include <cstdlib>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

HostileServer::HostileServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    // The zeroed port asks the kernel for a free one; getsockname below reads back which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 32) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        // port_ is still 0, so running() is false, and -1 keeps stop() from closing the descriptor
        // a second time.
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HostileServer::~HostileServer()
{
    stop();
}

std::string HostileServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HostileServer::serve(const std::string& path, Reply reply)
{
    std::lock_guard lock(mutex_);
    // A transfer under way keeps the copy it took in answer(); the new reply applies from the next
    // request on.
    replies_[path] = std::move(reply);
}

int HostileServer::requests(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    auto it = requests_.find(path);
    return it == requests_.end() ? 0 : it->second;
}

int64_t HostileServer::bytesSent(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    auto it = sent_.find(path);
    return it == sent_.end() ? 0 : it->second;
}

void HostileServer::resetCounts()
{
    // Replies and last bodies stay. A transfer still running goes on counting from zero.
    std::lock_guard lock(mutex_);
    requests_.clear();
    sent_.clear();
}

void HostileServer::stop()
{
    // The first caller does the work; later ones, such as the destructor after an explicit stop,
    // return at once.
    if (stopping_.exchange(true)) return;
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    // Once the acceptor has ended no connection can be added, so the lists taken below are
    // complete.
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        for (int socket : openSockets_) ::shutdown(socket, SHUT_RDWR);
        // The threads are joined outside the lock, because answer() takes mutex_ before it ends
        // and would deadlock with a holder waiting for it.
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.join();
    // Closed after the join, so the acceptor cannot poll a descriptor number that has been reused.
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

void HostileServer::acceptLoop()
{
    while (!stopping_.load()) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard lock(mutex_);
        if (stopping_.load()) {
            ::close(socket);
            break;
        }
        // The socket is listed before its thread starts, so answer() finds it to erase. A finished
        // thread stays in connections_ until stop() joins it.
        openSockets_.push_back(socket);
        connections_.emplace_back([this, socket] { answer(socket); });
    }
}

void HostileServer::answer(int socket)
{
    // The request head, within bounds, and a declared body of up to kMaxRequestBody bytes.
    std::string head;
    char buffer[4096];
    // The size is tested before each read, so the head can pass 65536 by almost one buffer.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stopping_.load()) {
        pollfd waiting{socket, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, size_t(got));
    }
    std::string body;
    if (const size_t split = head.find("\r\n\r\n"); split != std::string::npos) {
        // The read that completed the head may already have brought the start of the body.
        body = head.substr(split + 4);
        std::string lower = head.substr(0, split);
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t declared = 0;
        // The leading line break keeps "x-content-length:" from matching. The whole search text is
        // 17 characters, hence the offset to the number; strtoull skips blanks and gives 0 when
        // there are no digits.
        if (const size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
            declared = std::min<size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10), kMaxRequestBody);
        // Only empty waits count, and data does not reset them: 50 waits of 100 ms allow 5 seconds
        // of silence over the whole body.
        for (int idle = 0; body.size() < declared && idle < 50 && !stopping_.load();) {
            pollfd waiting{socket, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) {
                ++idle;
                continue;
            }
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            body.append(buffer, size_t(got));
        }
    }
    // "GET /a?x=1 HTTP/1.1" has its first space at 3 and the "?" at 6, so the path is the 2
    // characters "/a". A head without a space gives an empty path.
    const size_t start = head.find(' ');
    const size_t end = start == std::string::npos ? std::string::npos : head.find_first_of(" ?", start + 1);
    const std::string path = end == std::string::npos ? std::string() : head.substr(start + 1, end - start - 1);

    Reply reply{404, "not found"};
    {
        std::lock_guard lock(mutex_);
        // Counted before anything is sent, so a client that has its answer also finds its request
        // in requests().
        ++requests_[path];
        lastBodies_[path] = body;
        if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
    }
    const int64_t total = std::min(reply.sendBytes < 0 ? int64_t(reply.body.size()) : reply.sendBytes, kMaxBodyBytes);
    std::string header = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\nConnection: close\r\n";
    if (reply.declaredLength != -1)
        header += "Content-Length: " + std::to_string(reply.declaredLength == -2 ? total : reply.declaredLength) + "\r\n";
    header += "\r\n";

    auto sendAll = [&](const char* data, size_t size) {
        while (size > 0 && !stopping_.load()) {
            pollfd waiting{socket, POLLOUT, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            // MSG_NOSIGNAL turns a client's hang-up into an error return; otherwise SIGPIPE could
            // end the test process.
            const ssize_t put = ::send(socket, data, size, MSG_NOSIGNAL);
            if (put <= 0) return false;
            data += put;
            size -= size_t(put);
        }
        return size == 0;
    };
    // An empty body sends just the header, whatever sendBytes says; repeating nothing would never
    // make the piece grow.
    if (sendAll(header.data(), header.size()) && !reply.body.empty()) {
        // Large pieces of the repeated body, so gigabytes go out in few calls.
        std::string piece = reply.body;
        while (piece.size() < 256 * 1024 && int64_t(piece.size()) < total) piece += reply.body;
        int64_t sent = 0;
        while (sent < total) {
            // For a 1 KiB body and a total of 600 KiB the piece is 256 KiB, and the sends are 256,
            // 256 and 88 KiB.
            const size_t now = size_t(std::min<int64_t>(int64_t(piece.size()), total - sent));
            if (!sendAll(piece.data(), now)) break;
            sent += int64_t(now);
            std::lock_guard lock(mutex_);
            // Added after a whole piece has gone out, so a piece broken off halfway is not
            // counted.
            sent_[path] += int64_t(now);
        }
    }
    // Closing and erasing under one lock keeps stop() from shutting down a number the kernel has
    // since given to another socket.
    std::lock_guard lock(mutex_);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    std::erase(openSockets_, socket);
}

std::string HostileServer::lastBody(const std::string& path) const
{
    std::lock_guard lock(mutex_);
    auto it = lastBodies_.find(path);
    return it == lastBodies_.end() ? std::string() : it->second;
}

} // namespace testsupport

#include "server/core/ResponseBodies.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "server/core/ContentFiles.h"

namespace server {
namespace {

constexpr size_t kChunk = 64 * 1024;

bool faultIs(const std::optional<Fault>& fault, FaultMode mode) { return fault && fault->mode == mode; }

// Same length as the real body, so only the content (not the size) gives it away.
std::string garbage(size_t size) {
    std::string text(size == 0 ? 8 : size, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return text;
}

bool endpoint(const sockaddr_storage& address, std::string& host, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
        port = ntohs(in6->sin6_port);
    } else {
        return false;
    }
    host = text;
    return true;
}

} // namespace

bool dropConnection(const httplib::Request& req) {
    // The library does not hand out the socket; find it by the connection's two endpoints.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return false;
    bool dropped = false;
    while (const dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == ::dirfd(dir)) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof(local), peerSize = sizeof(peer);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
            continue;
        }
        std::string localHost, peerHost;
        int localPort = 0, peerPort = 0;
        if (endpoint(local, localHost, localPort) && endpoint(peer, peerHost, peerPort) && localPort == req.local_port &&
            peerPort == req.remote_port && peerHost == req.remote_addr) {
            ::shutdown(fd, SHUT_RDWR);
            dropped = true;
            break;
        }
    }
    ::closedir(dir);
    return dropped;
}

bool applyLeadingFault(const Fault& fault, const httplib::Request& req, httplib::Response& res, FaultInjector& faults) {
    switch (fault.mode) {
    case FaultMode::Status500:
        res.status = 500;
        res.set_content("injected fault", "text/plain");
        return false;
    case FaultMode::Status404:
        res.status = 404;
        res.set_content("injected fault", "text/plain");
        return false;
    case FaultMode::Close:
        dropConnection(req);
        res.status = 500;
        return false;
    case FaultMode::Hang:
        faults.hang(fault.hang);
        return true;
    default:
        return true;
    }
}

void setBody(httplib::Response& res, std::string body, const std::string& mimeType, const std::optional<Fault>& fault) {
    res.status = 200;
    if (faultIs(fault, FaultMode::Garbage)) {
        body = garbage(body.size());
    } else if (faultIs(fault, FaultMode::Short)) {
        body.resize(body.size() / 2);
    } else if (faultIs(fault, FaultMode::Truncate)) {
        auto shared = std::make_shared<std::string>(std::move(body));
        // Announce the whole length, send half, then fail the write so the connection drops.
        res.set_content_provider(shared->size(), mimeType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            const size_t half = shared->size() / 2;
            if (offset < half) sink.write(shared->data() + offset, half - offset);
            return false;
        });
        return;
    }
    res.set_content(body, mimeType);
}

void setFileBody(httplib::Response& res, std::shared_ptr<ContentFile> file, const std::optional<Fault>& fault) {
    res.status = 200;
    if (faultIs(fault, FaultMode::Garbage)) {
        res.set_content(garbage(file->size), file->mimeType);
        return;
    }
    const size_t length = faultIs(fault, FaultMode::Short) ? file->size / 2 : file->size;
    const size_t stopAt = faultIs(fault, FaultMode::Truncate) ? file->size / 2 : length;
    res.set_content_provider(length, file->mimeType, [file, stopAt](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset >= stopAt) return false;
        char buffer[kChunk];
        const size_t want = std::min(kChunk, stopAt - offset);
        const ssize_t got = ::pread(file->fd, buffer, want, static_cast<off_t>(offset));
        // A file that shrank while being sent ends the connection rather than padding the answer.
        if (got <= 0) return false;
        return sink.write(buffer, static_cast<size_t>(got));
    });
}

} // namespace server

#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/core/HttpMessage.h"

namespace server {

struct HttpLimits {
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 1 << 20;
    // From the end of one answer until the next request's first byte.
    std::chrono::milliseconds idleTimeout{30000};
    // From a request's first byte until it is wholly read, however slowly the bytes come.
    std::chrono::milliseconds requestDeadline{10000};
    // For each write to make progress (a reader that stops reading is dropped).
    std::chrono::milliseconds writeTimeout{10000};
    int maxPerAddress = 256; // open connections from one peer address; 0: no cap
};

// HTTP/1.1 on a few event loops: a connection costs a socket and a buffer, never a thread, so idle
// and slow peers cannot starve the others. Requests on one connection are answered in order.
class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    // `blocking` tells which requests may block (database work): those run on `workers` threads,
    // the rest on the connection's event loop.
    HttpServer(HttpLimits limits, int loops, int workers, Handler handler,
               std::function<bool(const HttpRequest&)> blocking);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Throws ServerError when the files cannot be used or the key does not match the certificate.
    void useTls(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);
    // Returns the bound port; throws ServerError when the address cannot be taken.
    int bind(const std::string& host, int port);
    void run();
    void stop(); // any thread, also before run()

    struct Engine; // the loops, the listener and the connections' shared state

private:
    std::unique_ptr<Engine> engine_;
};

// The connection backlog the system allows (net.core.somaxconn), for listen().
int systemBacklog();

} // namespace server

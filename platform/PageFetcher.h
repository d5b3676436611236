#pragma once

#include <atomic>
#include <memory>
#include <string>

// Fetches one web page on a worker thread with libcurl: http and https only (redirects too,
// and from an https page only to https), certificate and host verification on, bounded time
// and size. The worker touches only this object; the main thread polls `done`.
class PageFetch {
public:
    static constexpr size_t kMaxBytes = 4 * 1024 * 1024;

    static std::shared_ptr<PageFetch> start(const std::string& url);

    // The schemes a redirect from `url` may lead to, in libcurl's list form.
    static const char* redirectProtocols(const std::string& url);

    bool done() const { return done_.load(std::memory_order_acquire); }
    // Valid once done: the body of a 2xx reply, or what went wrong.
    bool ok() const { return ok_; }
    const std::string& body() const { return body_; }
    const std::string& error() const { return error_; }
    // The address after redirects (for relative links).
    const std::string& finalUrl() const { return finalUrl_; }

private:
    void run();

    std::string url_;
    std::string caBundle_;
    long timeoutSeconds_ = 30;
    std::string body_;
    std::string error_;
    std::string finalUrl_;
    bool ok_ = false;
    std::atomic<bool> done_{false};
};

#pragma once

#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct ContentFile;

// One parsed request as the routes see it; the engine owns the connection.
struct HttpRequest {
    std::string method;
    std::string path; // percent-decoded, without the query
    std::string body;
    std::string range;         // the Range header, when given without If-Range
    bool loopback = false;
};

struct HttpResponse {
    static constexpr size_t kWholeBody = std::numeric_limits<size_t>::max();

    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    // The body is `text`, or `length` bytes of `file` from `offset` when a file is set.
    std::string text;
    std::shared_ptr<ContentFile> file;
    size_t offset = 0;
    size_t length = 0;
    bool headOnly = false; // HEAD: the headers of the answer, no body
    // Faults: drop the connection with no answer, or after this many body bytes, or answer late.
    bool dropWithoutAnswer = false;
    size_t dropAfter = kWholeBody;
    std::chrono::milliseconds delay{0};

    size_t bodySize() const { return file ? length : text.size(); }
    void setText(int code, std::string body, std::string type = "text/plain; charset=utf-8") {
        status = code;
        text = std::move(body);
        contentType = std::move(type);
    }
};

} // namespace server

/*
 * Fills in an HttpResponse from a string or a content file and applies an injected fault to it on
 * request. Leading faults are handled first and may settle the response before a body is built;
 * the remaining ones are applied by the body setters. File bodies also support byte ranges, but
 * only when no fault is given.
 */
#include "server/core/ResponseBodies.h"

#include "server/core/ContentFiles.h"
#include "server/core/HttpRange.h"

namespace server {
namespace {

bool faultIs(const std::optional<Fault>& fault, FaultMode mode) { return fault && fault->mode == mode; }

// Same length as the real body, so only the content (not the size) gives it away.
std::string garbage(size_t size) {
    // An empty body becomes 8 bytes, since garbage of length 0 would equal the real one.
    std::string text(size == 0 ? 8 : size, '\0');
    // A fixed pattern, starting 7, 138, 13, so every run gets the same bytes.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return text;
}

} // namespace

bool applyLeadingFault(const Fault& fault, HttpResponse& res) {
    switch (fault.mode) {
    case FaultMode::Status500:
        res.setText(500, "injected fault");
        return false;
    case FaultMode::Status404:
        res.setText(404, "injected fault");
        return false;
    case FaultMode::Close:
        res.dropWithoutAnswer = true;
        return false;
    // Only sets the delay; the true result lets the normal answer be built after it.
    case FaultMode::Hang:
        res.delay = fault.hang;
        return true;
    default:
        return true;
    }
}

void setBody(HttpResponse& res, std::string body, const std::string& mimeType, const std::optional<Fault>& fault) {
    if (faultIs(fault, FaultMode::Late500)) return res.setText(500, "injected fault");
    if (faultIs(fault, FaultMode::Garbage)) {
        body = garbage(body.size());
    } else if (faultIs(fault, FaultMode::Short)) {
        // The body itself is cut before its length is taken, so a 100-byte body is a consistent
        // answer of 50 bytes, unlike Truncate below.
        body.resize(body.size() / 2);
    } else if (faultIs(fault, FaultMode::Truncate)) {
        // Announce the whole length, send half, then drop the connection.
        res.dropAfter = body.size() / 2;
    }
    res.setText(200, std::move(body), mimeType);
}

void setFileBody(HttpResponse& res, std::shared_ptr<ContentFile> file, const std::string& range,
                 const std::optional<Fault>& fault) {
    if (faultIs(fault, FaultMode::Late500)) return res.setText(500, "injected fault");
    if (faultIs(fault, FaultMode::Garbage)) {
        res.setText(200, garbage(file->size), file->mimeType);
        return;
    }
    res.status = 200;
    res.contentType = file->mimeType;
    res.offset = 0;
    // Short lowers the length itself, while Truncate keeps the full length and only sets the point
    // where the connection drops.
    res.length = faultIs(fault, FaultMode::Short) ? file->size / 2 : file->size;
    if (faultIs(fault, FaultMode::Truncate)) res.dropAfter = file->size / 2;
    // With a fault of any mode, even a hang, the range is ignored and the answer stays a 200.
    if (!fault) {
        res.headers.emplace_back("Accept-Ranges", "bytes");
        const auto answer = resolveRange(range, file->size);
        // Returns before `file` is attached, so the error text remains the body.
        if (answer.kind == RangeKind::Unsatisfiable) {
            res.setText(416, "range not satisfiable");
            res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(file->size));
            return;
        }
        if (answer.kind == RangeKind::Partial) {
            res.status = 206;
            res.offset = answer.range.offset;
            res.length = answer.range.length;
            // The last position in Content-Range is inclusive, hence the - 1: offset 100 and
            // length 50 of 1000 give "bytes 100-149/1000".
            res.headers.emplace_back("Content-Range", "bytes " + std::to_string(res.offset) + "-" +
                                                          std::to_string(res.offset + res.length - 1) + "/" +
                                                          std::to_string(file->size));
        }
    }
    // Moved last because the size is read from `file` up to this point.
    res.file = std::move(file);
}

} // namespace server

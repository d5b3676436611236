#pragma once

#include <memory>
#include <optional>
#include <string>

#include "server/core/FaultInjector.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace server {

struct ContentFile;

// Faults that act before any answer exists (500, 404, hang, close). Returns true when the request
// should still be answered normally (after a hang; the body faults are applied by the setters).
bool applyLeadingFault(const Fault& fault, const httplib::Request& req, httplib::Response& res, FaultInjector& faults);

// The answer's body, spoiled as garbage, truncated or short when such a fault is given.
void setBody(httplib::Response& res, std::string body, const std::string& mimeType, const std::optional<Fault>& fault);
void setFileBody(httplib::Response& res, std::shared_ptr<ContentFile> file, const std::optional<Fault>& fault);

// Shuts down the socket of this request so the peer sees the connection end without an answer.
bool dropConnection(const httplib::Request& req);

} // namespace server

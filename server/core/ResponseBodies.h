#pragma once

#include <memory>
#include <optional>
#include <string>

#include "server/core/FaultInjector.h"
#include "server/core/HttpMessage.h"

namespace server {

struct ContentFile;

// Faults that act before any answer exists (500, 404, hang, close). Returns true when the request
// should still be answered normally (late, for a hang; the body faults are applied by the setters).
bool applyLeadingFault(const Fault& fault, HttpResponse& res);

// The answer's body, spoiled as garbage, truncated or short when such a fault is given; a late
// 500 replaces it.
void setBody(HttpResponse& res, std::string body, const std::string& mimeType, const std::optional<Fault>& fault);
// A file, or the one byte range of it that `range` (a Range header) asks for.
void setFileBody(HttpResponse& res, std::shared_ptr<ContentFile> file, const std::string& range,
                 const std::optional<Fault>& fault);

} // namespace server

#pragma once

#include <rapidjson/document.h>

#include <string>

namespace engine {
class Ref;
}

namespace battle {

// Reads what a "gdt_http_request" notification carried. True for a transfer that worked and
// a JSON object whose "success" is true; otherwise false with the message to show (the
// transfer's, the reply's "error", or the network error text for an unreadable reply).
bool readReply(engine::Ref* notification, rapidjson::Document& doc, std::string& message);
// The raw reply text of a transfer that worked (empty otherwise).
std::string replyText(engine::Ref* notification);

} // namespace battle

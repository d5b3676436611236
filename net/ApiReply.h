#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <string>

namespace engine {
class Dictionary;
class Node;
class Ref;
}

// A game API reply as every page reads it: the transfer failed, the server refused ("success"
// not true), or the parsed reply object. An unparsable reply counts as a failed transfer.
struct ApiReply {
    enum class Kind { Failed, Refused, Ok };
    Kind kind = Kind::Failed;
    // Failed: the transfer's message; Refused: the reply's "error" (the network error text
    // when it has none).
    std::string message;
    rapidjson::Document doc;

    bool ok() const { return kind == Kind::Ok; }
    // The notification object of GdtHttpRequest (or QPHttpRequest), [Boolean ok, String text].
    static ApiReply read(engine::Ref* result);
};

// Sends a game command for `owner`: "userId" is added, `owner` observes the reply (and stops
// observing when it comes), and `done` gets it read. The request lives as the owner's child,
// so nothing is delivered once the owner has left.
void postCommand(engine::Node* owner, engine::Dictionary* command, std::function<void(ApiReply& reply)> done);

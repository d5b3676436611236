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
    // The text to show. Failed: the transfer's message; Refused: the reply's text under the
    // caller's key, else its "error" (the network error text when it has neither), cut to
    // what a dialog lays out.
    std::string message;
    // The reply object, a refusal's too.
    rapidjson::Document doc;

    bool ok() const { return kind == Kind::Ok; }
    // The server answered, whether it refused or not.
    bool transferred() const { return kind != Kind::Failed; }
    // The notification object of GdtHttpRequest (or QPHttpRequest), [Boolean ok, String text].
    // `failureKey` names the member a refusal's text comes under first.
    static ApiReply read(engine::Ref* result, const char* failureKey = "error");
    // The same for callers that keep the reply and the text in their own variables: true for Ok.
    static bool read(engine::Ref* result, rapidjson::Document& doc, std::string& message);
    // The reply's text as it came, for a transfer that worked; empty otherwise.
    static std::string text(engine::Ref* result);
};

// Sends a game command for `owner`: "userId" is added, `owner` observes the reply (and stops
// observing when it comes), and `done` gets it read. The request lives as the owner's child,
// so nothing is delivered once the owner has left.
void postCommand(engine::Node* owner, engine::Dictionary* command, std::function<void(ApiReply& reply)> done);

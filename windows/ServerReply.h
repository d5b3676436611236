#pragma once

#include <rapidjson/document.h>

#include <string>

namespace engine {
class Ref;
}

// What a game request delivered ([ok, text] of the request notification), read once: whether
// the transfer worked, whether the reply is a JSON object whose "success" is true, and the text
// to show when not (the reply's "error", else the network error). An unparsable reply counts as
// a failed transfer.
struct ServerReply {
    bool transferred = false;
    bool success = false;
    std::string error;
    rapidjson::Document document;

    static ServerReply read(engine::Ref* notification);
};

#pragma once

#include "net/ApiReply.h"
#include "widgets/ServerText.h"

#include <string>

// The text a failure dialog of the event pages shows: the reply's "message", else its "error",
// else the network error text (the last two are what ApiReply already reads).
inline std::string failureText(const ApiReply& reply)
{
    if (reply.kind == ApiReply::Kind::Refused && reply.doc.IsObject()) {
        auto message = reply.doc.FindMember("message");
        if (message != reply.doc.MemberEnd() && message->value.IsString() && message->value.GetStringLength() > 0)
            return limitServerText(message->value.GetString());
    }
    return reply.message;
}

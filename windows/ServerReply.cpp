/*
 * Turns a request notification into one result in stages: the transfer flag, the JSON parse, then
 * the "success" member. Each early return leaves the later flags false.
 */
#include "windows/ServerReply.h"

#include "engine/Array.h"
#include "engine/Value.h"
#include "net/GdtHttpRequest.h"
#include "script/util/TKSutil.h"

ServerReply ServerReply::read(engine::Ref* notification)
{
    ServerReply reply;
    auto* list = dynamic_cast<engine::Array*>(notification);
    auto* ok = list ? list->at<engine::Boolean>(0) : nullptr;
    auto* text = list ? list->at<engine::String>(1) : nullptr;
    // Set first so that every failing path has a text; it also remains after a success, so read it
    // only when success is false.
    reply.error = GdtHttpRequest::kNetworkError;
    if (!ok || !ok->value()) {
        if (text && !text->value().empty()) reply.error = text->value();
        return reply;
    }
    if (!TKSutil::parseJson(text ? text->value() : std::string(), reply.document) || !reply.document.IsObject()) return reply;
    reply.transferred = true;
    auto success = reply.document.FindMember("success");
    // The type is checked before GetBool, so a number 1 counts as not successful.
    reply.success = success != reply.document.MemberEnd() && success->value.IsBool() && success->value.GetBool();
    if (!reply.success) {
        auto error = reply.document.FindMember("error");
        if (error != reply.document.MemberEnd() && error->value.IsString()) reply.error = error->value.GetString();
    }
    return reply;
}

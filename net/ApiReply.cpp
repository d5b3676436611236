/*
 * Turns a transfer's notification into one of three outcomes, and sends commands whose replies
 * come back that way. postCommand registers its observer and then posts. When the notification
 * arrives, ApiReply::read tests the transfer flag, the JSON and the "success" member in that
 * order, and the first test that fails settles the kind and the message.
 */
#include "net/ApiReply.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Value.h"
#include "net/GdtHttpRequest.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/ServerText.h"

#include <utility>

using namespace engine;

namespace {

// The two parts of a request notification; null where the object does not hold them.
std::pair<Boolean*, String*> parts(Ref* result)
{
    auto* pair = dynamic_cast<Array*>(result);
    return {pair ? pair->at<Boolean>(0) : nullptr, pair ? pair->at<String>(1) : nullptr};
}

} // namespace

ApiReply ApiReply::read(Ref* result, const char* failureKey)
{
    ApiReply reply;
    auto [ok, text] = parts(result);
    // A missing flag counts as a failed transfer: the reply starts out as Kind::Failed and gains
    // only a message here.
    if (!ok || !ok->value()) {
        reply.message = text && !text->value().empty() ? text->value() : GdtHttpRequest::kNetworkError;
        return reply;
    }
    if (!text || !TKSutil::parseJson(text->value(), reply.doc) || !reply.doc.IsObject()) {
        reply.message = GdtHttpRequest::kNetworkError;
        return reply;
    }
    auto success = reply.doc.FindMember("success");
    // Nothing but a JSON true passes; 1 or "true" in its place is a refusal.
    if (success == reply.doc.MemberEnd() || !success->value.IsBool() || !success->value.GetBool()) {
        reply.kind = Kind::Refused;
        reply.message = GdtHttpRequest::kNetworkError;
        // A null key, or a value that is not a string, moves on to the next candidate. With
        // failureKey "msg" and {"success":false,"error":"Full"}, "msg" is not found and the
        // message becomes "Full".
        for (const char* key : {failureKey, "error"}) {
            auto found = key ? reply.doc.FindMember(key) : reply.doc.MemberEnd();
            if (found != reply.doc.MemberEnd() && found->value.IsString()) {
                reply.message = limitServerText(found->value.GetString());
                break;
            }
        }
        return reply;
    }
    reply.kind = Kind::Ok;
    return reply;
}

bool ApiReply::read(Ref* result, rapidjson::Document& doc, std::string& message)
{
    ApiReply reply = read(result);
    // Moved out whatever the outcome, so a caller that gets false can still look into a refusal's
    // members.
    doc = std::move(reply.doc);
    message = std::move(reply.message);
    return reply.ok();
}

std::string ApiReply::text(Ref* result)
{
    auto [ok, text] = parts(result);
    return ok && ok->value() && text ? text->value() : std::string();
}

void postCommand(Node* owner, Dictionary* command, std::function<void(ApiReply& reply)> done)
{
    command->setString("userId", GlobalConfig::sharedObject()->userId);
    NotificationCenter::shared().addObserver(
        owner,
        [owner, done = std::move(done)](Ref* result) {
            NotificationCenter::shared().removeObserver(owner, GdtHttpRequest::kNotification);
            ApiReply reply = ApiReply::read(result);
            if (done) done(reply);
        },
        GdtHttpRequest::kNotification);
    GdtHttpRequest::post(owner, Settings::shared().apiUrl, command);
}

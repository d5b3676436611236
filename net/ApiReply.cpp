#include "net/ApiReply.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Value.h"
#include "net/GdtHttpRequest.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"

using namespace engine;

ApiReply ApiReply::read(Ref* result)
{
    ApiReply reply;
    auto* pair = dynamic_cast<Array*>(result);
    auto* ok = pair ? pair->at<Boolean>(0) : nullptr;
    auto* text = pair ? pair->at<String>(1) : nullptr;
    if (!ok || !ok->value()) {
        reply.message = text ? text->value() : GdtHttpRequest::kNetworkError;
        return reply;
    }
    if (!text || !TKSutil::parseJson(text->value(), reply.doc) || !reply.doc.IsObject()) {
        reply.message = GdtHttpRequest::kNetworkError;
        return reply;
    }
    auto success = reply.doc.FindMember("success");
    if (success == reply.doc.MemberEnd() || !success->value.IsBool() || !success->value.GetBool()) {
        reply.kind = Kind::Refused;
        auto error = reply.doc.FindMember("error");
        reply.message = error != reply.doc.MemberEnd() && error->value.IsString() ? error->value.GetString()
                                                                                   : GdtHttpRequest::kNetworkError;
        return reply;
    }
    reply.kind = Kind::Ok;
    return reply;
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

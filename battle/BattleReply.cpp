/*
 * Unpacks a two-element array, a Boolean saying whether the transfer worked and a String with its
 * text, into either the bare text or a parsed JSON document plus a message for the player.
 */
#include "battle/BattleReply.h"

#include "engine/Array.h"
#include "engine/Value.h"
#include "net/GdtHttpRequest.h"
#include "script/util/TKSutil.h"

namespace battle {

std::string replyText(engine::Ref* notification)
{
    auto* reply = dynamic_cast<engine::Array*>(notification);
    auto* ok = reply ? reply->at<engine::Boolean>(0) : nullptr;
    auto* text = reply ? reply->at<engine::String>(1) : nullptr;
    return ok && ok->value() && text ? text->value() : std::string();
}

bool readReply(engine::Ref* notification, rapidjson::Document& doc, std::string& message)
{
    auto* reply = dynamic_cast<engine::Array*>(notification);
    auto* ok = reply ? reply->at<engine::Boolean>(0) : nullptr;
    auto* text = reply ? reply->at<engine::String>(1) : nullptr;
    if (!ok || !ok->value()) {
        message = text && !text->value().empty() ? text->value() : GdtHttpRequest::kNetworkError;
        return false;
    }
    // The order matters: text is tested before it is dereferenced, and FindMember below needs a
    // JSON object.
    if (!text || !TKSutil::parseJson(text->value(), doc) || !doc.IsObject()) {
        message = GdtHttpRequest::kNetworkError;
        return false;
    }
    auto success = doc.FindMember("success");
    if (success == doc.MemberEnd() || !success->value.IsBool() || !success->value.GetBool()) {
        auto error = doc.FindMember("error");
        // An object that fails without a string "error" leaves the message empty, not the network
        // error text.
        message = error != doc.MemberEnd() && error->value.IsString() ? error->value.GetString() : "";
        return false;
    }
    return true;
}

} // namespace battle

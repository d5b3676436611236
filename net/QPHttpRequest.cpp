#include "net/QPHttpRequest.h"

#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Value.h"
#include "platform/UrlText.h"
#include "state/GlobalConfig.h"
#include "widgets/ModalDialog.h"

#include <sstream>

using namespace engine;

QPHttpRequest* QPHttpRequest::last_ = nullptr;

namespace {

// Form encoding of keys and values, so "&", "=", "+" and "%" in a value stay inside it.
void appendEncoded(std::string& out, const std::string& text)
{
    out += url_text::percentEncode(text);
}

// Integers in decimal, doubles as a stream writes them, booleans as 1 or 0; false for any
// other kind.
bool formValue(const Ref* value, std::string& out)
{
    if (auto* text = dynamic_cast<const String*>(value)) {
        out = text->value();
        return true;
    }
    if (auto* integer = dynamic_cast<const Integer*>(value)) {
        out = std::to_string(integer->value());
        return true;
    }
    std::ostringstream stream;
    if (auto* real = dynamic_cast<const Double*>(value)) {
        stream << real->value();
    } else if (auto* single = dynamic_cast<const Float*>(value)) {
        stream << single->value();
    } else if (auto* flag = dynamic_cast<const Boolean*>(value)) {
        stream << (flag->value() ? 1 : 0);
    } else {
        return false;
    }
    out = stream.str();
    return true;
}

} // namespace

QPHttpRequest::QPHttpRequest() : GdtHttpRequest(kNotification, true)
{
    last_ = this;
}

QPHttpRequest::~QPHttpRequest()
{
    if (last_ == this) last_ = nullptr;
}

std::string QPHttpRequest::formBody(const std::string& userId, const Dictionary* dict)
{
    std::string body = "userId=";
    appendEncoded(body, userId);
    if (!dict) return body;
    for (const auto& [key, value] : *dict) {
        std::string text;
        if (!formValue(value.get(), text)) continue;
        body += '&';
        appendEncoded(body, key);
        body += '=';
        appendEncoded(body, text);
    }
    return body;
}

QPHttpRequest* QPHttpRequest::post(const std::string& url, Dictionary* dict, const std::string& waitingText)
{
    auto* request = makeAutoreleased<QPHttpRequest>();
    Scene* scene = Director::shared().runningScene();
    ModalDialog::show(waitingText);
    request->begin(nullptr, url, formBody(GlobalConfig::sharedObject()->userId, dict), true);
    // Without a running scene there is nobody to answer: the waiting text goes at once.
    if (scene) {
        scene->addChild(request, kZOrder);
    } else {
        request->released();
    }
    return request;
}

void QPHttpRequest::released()
{
    if (last_ == this) last_ = nullptr;
    ModalDialog::close();
}

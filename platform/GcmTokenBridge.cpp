/*
 * Sends a token straight to the current handler, or keeps it in one slot where a later token
 * replaces it.
 */
#include "platform/GcmTokenBridge.h"

namespace {

GcmTokenBridge::Handler& handler()
{
    static GcmTokenBridge::Handler current;
    return current;
}

std::string& pending()
{
    static std::string token;
    return token;
}

} // namespace

void GcmTokenBridge::gcmTokenCallback(const std::string& token)
{
    if (handler()) {
        handler()(token);
        return;
    }
    pending() = token;
}

void GcmTokenBridge::setTokenHandler(Handler replacement)
{
    handler() = std::move(replacement);
    if (handler() && !pending().empty()) {
        std::string token = std::move(pending());
        // A moved-from string has an unspecified value, so the slot is cleared explicitly, before
        // the handler runs.
        pending().clear();
        handler()(token);
    }
}

const std::string& GcmTokenBridge::pendingToken()
{
    return pending();
}

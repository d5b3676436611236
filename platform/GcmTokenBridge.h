#pragma once

#include <functional>
#include <string>

// The push-notification token. The desktop has no push service: the callback exists so the
// same path runs, and tests drive it. The game state registers the handler that stores the
// token; a token that arrives before any handler is held and handed over on registration.
class GcmTokenBridge {
public:
    using Handler = std::function<void(const std::string& token)>;

    static void gcmTokenCallback(const std::string& token);
    static void setTokenHandler(Handler handler);
    // The token held for a handler that is not registered yet, empty when none.
    static const std::string& pendingToken();
};

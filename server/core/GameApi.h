#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/core/Command.h"

namespace server {

class CannedReplies;
class Store;
class ServerSecret;
struct GameContent;
struct StarterKit;

// The "/gdt" endpoint without the HTTP around it: a form body in, an encoded reply out. Whatever
// arrives, the answer is a well-formed reply; failures say "success" false with an "error" text.
class GameApi {
public:
    GameApi(Store& store, const ServerSecret& secret, const StarterKit& starter, const GameContent& content);

    std::string handle(std::string_view formBody);
    // The same for an already decoded JSON text; returns the reply JSON.
    std::string handleJson(std::string_view json);
    // Test servers only: replies scripted per mode take the place of the commands' own.
    void useCannedReplies(CannedReplies* canned) { canned_ = canned; }

private:
    // At most every few minutes per server, after a command stored its reply.
    void pruneStoredReplies();

    Store& store_;
    const ServerSecret& secret_;
    const StarterKit& starter_;
    const GameContent& content_;
    CommandTable commands_;
    CannedReplies* canned_ = nullptr;
    std::atomic<int64_t> nextPrune_{0};
};

// {"success": false, "error": text, "message": text}: some callers show "message" on failure.
std::string failureJson(std::string_view text);

} // namespace server

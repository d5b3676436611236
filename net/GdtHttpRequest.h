#pragma once

#include "engine/IdlingResources.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

#include <memory>
#include <string>

namespace engine {
class Dictionary;
}

// One exchange with the game server (or one plain GET): shows the loading overlay and blocks
// touches, runs the transfer on the program's one request worker (which keeps connections
// open for the next request) and, back on the main thread, posts kNotification with
// [Boolean ok, String text]. Owned by the calling node until it delivers;
// removed earlier (scene or page change), it delivers nothing and unblocks touches. A reply
// longer than the setting maxReplyBytes (declared, or as it arrives) is a network error, so a
// runaway server cannot fill the memory.
class GdtHttpRequest : public engine::Node {
public:
    static constexpr const char* kNotification = "gdt_http_request";
    static constexpr const char* kNetworkError = "ネットワーク接続エラーが発生しました。";
    static constexpr int kZOrder = 65535;
    // A 500 is sent again this many times before it counts as a failure.
    static constexpr int kMaxRetries = 20;

    // The node with its overlay; touches are blocked from here on. post and get use it.
    static GdtHttpRequest* create();
    // Names the attempt of one player action, so that the server does a resent command once.
    static constexpr const char* kRequestIdKey = "requestId";

    // Sends a game API command (the dictionary, scrambled) to `url`. A dictionary without
    // kRequestIdKey gets a new one here and keeps it: the automatic resends after a 500 and a
    // later post of the same dictionary (a retry the player asked for) carry the same id, so a
    // new action needs a new dictionary.
    static GdtHttpRequest* post(engine::Node* owner, const std::string& url, engine::Dictionary* dict);
    // 128 random bits as 32 lower-case hex digits.
    static std::string newRequestId();
    // Fetches `url`; the reply is delivered unchanged.
    static GdtHttpRequest* get(engine::Node* owner, const std::string& url);

    // The request JSON: pretty-printed, four-space indents.
    static std::string dict2json(const engine::Dictionary* dict);
    // The whole form body "data=...".
    static std::string requestBody(const engine::Dictionary* dict);

    // Requests the worker still works on (tests wait for them before checking for leaks).
    static int activeWorkers();
    // Connections opened by the finished transfers so far (reuse shows as none).
    static long connectionsOpened();

    GdtHttpRequest();
    ~GdtHttpRequest() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    std::string kindName() const override { return "GdtHttpRequest"; }

    struct State;

protected:
    // A kind of request with its own reply notification; `platformForm` speaks the point
    // platform's plain form instead of the game API.
    GdtHttpRequest(const char* notification, bool platformForm);
    void begin(engine::Node* owner, const std::string& url, std::string body, bool isPost);
    // Touches are back on: the reply is about to be delivered, or nobody waits for it.
    virtual void released() {}

private:
    void finishWithoutDelivery();

    const char* notification_ = kNotification;
    bool platformForm_ = false;

    std::shared_ptr<State> state_;
    engine::TouchDispatcher::Block touchBlock_;
    // Held with the touch block, so a test driver waits for the reply.
    engine::IdlingResources::Busy busy_;
    bool started_ = false;
    bool finished_ = false;
};

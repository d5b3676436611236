#include "net/GdtHttpRequest.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "engine/actions/RepeatActions.h"
#include "engine/actions/TransformActions.h"
#include "net/CurlSetup.h"
#include "net/envelope/Envelope.h"
#include "script/util/TKSutil.h"

#include <rapidjson/document.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

using namespace engine;

namespace {

constexpr const char* kAgent = "user-agent:Glimmerdowntale";
constexpr const char* kLoadingAtlas = "dl_images.plist";
constexpr int kMaxParallel = 6;

std::atomic<int> liveWorkers{0};

} // namespace

// Shared by the node and its worker, so either may go first.
struct GdtHttpRequest::State {
    // Written by the main thread before the worker starts.
    std::deque<std::string> urls;
    std::deque<std::string> bodies;
    bool isPost = false;
    TransferSettings settings;
    // Written by the worker; read by the main thread only after `done`.
    std::vector<std::string> replies;
    bool error = false;
    std::atomic<bool> done{false};
    // Set by the main thread when nobody waits for the reply any more.
    std::atomic<bool> cancelled{false};
};

namespace {

struct Transfer {
    CURL* easy = nullptr;
    std::string reply;
    std::string body;
    std::string url;
    int retries = 0;
};

size_t appendReply(char* data, size_t size, size_t count, void* target)
{
    static_cast<Transfer*>(target)->reply.append(data, size * count);
    return size * count;
}

int abortWhenCancelled(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<GdtHttpRequest::State*>(state)->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

bool openHandle(Transfer& transfer, GdtHttpRequest::State& state)
{
    transfer.easy = makeEasyHandle(transfer.url, kAgent, state.settings);
    if (!transfer.easy) return false;
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(transfer.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(transfer.easy, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
    curl_easy_setopt(transfer.easy, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(transfer.easy, CURLOPT_PRIVATE, &transfer);
    if (!transfer.body.empty()) {
        curl_easy_setopt(transfer.easy, CURLOPT_POST, 1L);
        curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDS, transfer.body.c_str());
        curl_easy_setopt(transfer.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body.size()));
    }
    return true;
}

// A POST reply is usable only when it decodes and is one JSON object; a GET's is taken as is.
bool usableReply(const GdtHttpRequest::State& state, std::string& reply)
{
    if (!state.isPost) return true;
    auto json = envelope::decodeReply(reply);
    if (!json) return false;
    rapidjson::Document document;
    if (!TKSutil::parseJson(*json, document) || !document.IsObject()) return false;
    reply = std::move(*json);
    return true;
}

void runWorker(std::shared_ptr<GdtHttpRequest::State> state)
{
    CURLM* multi = makeMultiHandle();
    std::vector<std::unique_ptr<Transfer>> running;
    auto fail = [&] {
        state->replies.push_back(GdtHttpRequest::kNetworkError);
        state->error = true;
    };
    auto startNext = [&] {
        while (running.size() < kMaxParallel && !state->urls.empty()) {
            auto transfer = std::make_unique<Transfer>();
            transfer->url = escapeSpaces(state->urls.back());
            transfer->body = state->bodies.empty() ? std::string() : state->bodies.back();
            state->urls.pop_back();
            if (!state->bodies.empty()) state->bodies.pop_back();
            if (!multi || !openHandle(*transfer, *state)) {
                fail();
                continue;
            }
            curl_multi_add_handle(multi, transfer->easy);
            running.push_back(std::move(transfer));
        }
    };
    auto release = [&](Transfer* transfer) {
        curl_multi_remove_handle(multi, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        transfer->easy = nullptr;
    };

    startNext();
    while (!running.empty() && !state->cancelled.load(std::memory_order_relaxed)) {
        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            const CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            bool keep = false;
            if (code == CURLE_OK && status == 200) {
                release(transfer);
                if (usableReply(*state, transfer->reply)) state->replies.push_back(std::move(transfer->reply));
                else fail();
            } else if (code == CURLE_OK && status == 500 && transfer->retries < GdtHttpRequest::kMaxRetries) {
                ++transfer->retries;
                transfer->reply.clear();
                release(transfer);
                if (openHandle(*transfer, *state)) {
                    curl_multi_add_handle(multi, transfer->easy);
                    keep = true;
                } else {
                    fail();
                }
            } else {
                release(transfer);
                fail();
            }
            if (!keep) {
                std::erase_if(running, [&](const auto& t) { return t.get() == transfer; });
                startNext();
            }
        }
        if (!running.empty()) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }
    for (auto& transfer : running) release(transfer.get());
    if (multi) curl_multi_cleanup(multi);
    if (state->replies.empty()) fail();
    state->done.store(true, std::memory_order_release);
    liveWorkers.fetch_sub(1);
}

} // namespace

GdtHttpRequest* GdtHttpRequest::create()
{
    auto* node = makeAutoreleased<GdtHttpRequest>();
    const Size window = Director::shared().winSize();
    node->addChild(LayerColor::create(Color4B{0, 0, 0, 128}, window.width, window.height));
    auto& frames = SpriteFrameCache::shared();
    if (!frames.hasSpriteFrame("GDT_loading_base.png")) frames.addSpriteFramesWithFile(kLoadingAtlas);
    const Vec2 spot{window.width - 99, 129};
    if (Sprite* base = Sprite::createWithSpriteFrameName("GDT_loading_base.png")) {
        base->setPosition(spot);
        node->addChild(base);
    }
    if (Sprite* spinner = Sprite::createWithSpriteFrameName("GDT_loading.png")) {
        spinner->setPosition(spot);
        spinner->runAction(RepeatForever::create(RotateBy::create(3, 360)));
        node->addChild(spinner);
    }
    return node;
}

GdtHttpRequest::GdtHttpRequest() : state_(std::make_shared<State>())
{
    setCascadeOpacityEnabled(true);
    touchBlock_ = TouchDispatcher::shared().block();
}

GdtHttpRequest::~GdtHttpRequest()
{
    state_->cancelled.store(true);
}

GdtHttpRequest* GdtHttpRequest::post(Node* owner, const std::string& url, Dictionary* dict)
{
    GdtHttpRequest* request = create();
    request->begin(owner, url, requestBody(dict), true);
    return request;
}

GdtHttpRequest* GdtHttpRequest::get(Node* owner, const std::string& url)
{
    GdtHttpRequest* request = create();
    request->begin(owner, url, {}, false);
    return request;
}

std::string GdtHttpRequest::dict2json(const Dictionary* dict)
{
    rapidjson::Document document;
    document.SetObject();
    if (dict) TKSutil::dict2json(dict, document, document);
    return envelope::writeJson(document);
}

std::string GdtHttpRequest::requestBody(const Dictionary* dict)
{
    return "data=" + envelope::encodeRequest(dict2json(dict));
}

int GdtHttpRequest::activeWorkers()
{
    return liveWorkers.load();
}

void GdtHttpRequest::begin(Node* owner, const std::string& url, std::string body, bool isPost)
{
    state_->urls = {url};
    state_->bodies = {std::move(body)};
    state_->isPost = isPost;
    state_->settings = TransferSettings::current();
    // The transfer starts when the node enters the running scene: at once for a running
    // owner, else when the owner enters.
    if (owner) owner->addChild(this, kZOrder);
}

void GdtHttpRequest::onEnter()
{
    Node::onEnter();
    if (started_ || finished_) return;
    started_ = true;
    ensureCurlReady();
    scheduleUpdate();
    liveWorkers.fetch_add(1);
    std::thread(runWorker, state_).detach();
}

void GdtHttpRequest::onExit()
{
    Node::onExit();
    // Left before the reply: nobody waits for it any more.
    if (!finished_) finishWithoutDelivery();
}

void GdtHttpRequest::finishWithoutDelivery()
{
    finished_ = true;
    state_->cancelled.store(true);
    unscheduleUpdate();
    touchBlock_.release();
}

void GdtHttpRequest::update(float)
{
    if (finished_ || !state_->done.load(std::memory_order_acquire)) return;
    finished_ = true;
    unscheduleUpdate();
    touchBlock_.release();
    auto* result = Array::create();
    result->add(Boolean::create(!state_->error));
    result->add(String::create(state_->replies.empty() ? std::string(kNetworkError) : state_->replies.back()));
    RefPtr<GdtHttpRequest> keepAlive(this);
    removeFromParent();
    NotificationCenter::shared().post(kNotification, result);
}

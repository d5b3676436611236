#include "net/GdtHttpRequest.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/IdlingResources.h"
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
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace engine;

namespace {

constexpr const char* kAgent = "user-agent:Glimmerdowntale";
// The point platform knows its clients by these.
constexpr const char* kPlatformAgent = "user-agent:MarvoskeldPlatform";
constexpr const char* kPlatformHeaders[] = {"user-agent:MarvoskeldPlatform", "client-os:Android"};
constexpr const char* kLoadingAtlas = "dl_images.plist";
constexpr size_t kMaxParallel = 6;

std::atomic<int> liveRequests{0};
std::atomic<long> connectionsOpened{0};

} // namespace

// Shared by the node and the worker, so either may go first.
struct GdtHttpRequest::State {
    // Written by the main thread before the worker takes it.
    std::deque<std::string> urls;
    std::deque<std::string> bodies;
    bool isPost = false;
    // The point platform's plain form: its own agent and headers, no retries, the reply as is.
    bool platformForm = false;
    TransferSettings settings;
    // Written by the worker; read by the main thread only after `done`.
    std::vector<std::string> replies;
    bool error = false;
    int running = 0;  // the worker's own count of this request's transfers
    std::atomic<bool> done{false};
    // Set by the main thread when nobody waits for the reply any more.
    std::atomic<bool> cancelled{false};
};

namespace {

struct Transfer {
    CURL* easy = nullptr;
    std::shared_ptr<GdtHttpRequest::State> state;
    std::string reply;
    std::string body;
    std::string url;
    curl_slist* headers = nullptr;
    int retries = 0;
};

// Past the cap the transfer stops with a write error: a network error like any other.
size_t appendReply(char* data, size_t size, size_t count, void* target)
{
    auto* transfer = static_cast<Transfer*>(target);
    const size_t bytes = size * count;
    if (static_cast<int64_t>(transfer->reply.size() + bytes) > transfer->state->settings.maxReplyBytes) return 0;
    transfer->reply.append(data, bytes);
    return bytes;
}

int abortWhenCancelled(void* state, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<GdtHttpRequest::State*>(state)->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

bool openHandle(Transfer& transfer)
{
    GdtHttpRequest::State& state = *transfer.state;
    transfer.easy = makeEasyHandle(transfer.url, state.platformForm ? kPlatformAgent : kAgent, state.settings);
    if (!transfer.easy) return false;
    if (state.platformForm) {
        for (const char* line : kPlatformHeaders) transfer.headers = curl_slist_append(transfer.headers, line);
        curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headers);
    }
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(transfer.easy, CURLOPT_WRITEDATA, &transfer);
    // A declared length over the cap fails before any of the body is read.
    curl_easy_setopt(transfer.easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state.settings.maxReplyBytes));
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
    if (!state.isPost || state.platformForm) return true;
    auto json = envelope::decodeReply(reply);
    if (!json) return false;
    rapidjson::Document document;
    if (!TKSutil::parseJson(*json, document) || !document.IsObject()) return false;
    reply = std::move(*json);
    return true;
}

// Every game request of the program runs here, on one thread with one multi handle, so the
// connections to the game host stay open from one request to the next instead of a thread
// and a connection per request. Lives until the program ends.
class ApiWorker {
public:
    static ApiWorker& shared()
    {
        static ApiWorker worker;
        return worker;
    }

    void submit(std::shared_ptr<GdtHttpRequest::State> state)
    {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(state));
            if (!thread_.joinable()) {
                multi_ = makeMultiHandle();
                thread_ = std::thread([this] { run(); });
            }
        }
        if (multi_) curl_multi_wakeup(multi_);
    }

    ~ApiWorker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        if (!thread_.joinable()) return;
        if (multi_) curl_multi_wakeup(multi_);
        thread_.join();
        if (multi_) curl_multi_cleanup(multi_);
    }

private:
    void fail(GdtHttpRequest::State& state)
    {
        state.replies.push_back(GdtHttpRequest::kNetworkError);
        state.error = true;
    }

    void finish(const std::shared_ptr<GdtHttpRequest::State>& state)
    {
        if (state->replies.empty()) fail(*state);
        state->done.store(true, std::memory_order_release);
        liveRequests.fetch_sub(1);
    }

    // One transfer of a request has ended; the request ends with its last.
    void ended(const std::shared_ptr<GdtHttpRequest::State>& state)
    {
        if (--state->running == 0 && state->urls.empty()) finish(state);
    }

    void release(Transfer& transfer)
    {
        curl_multi_remove_handle(multi_, transfer.easy);
        curl_easy_cleanup(transfer.easy);
        transfer.easy = nullptr;
        curl_slist_free_all(transfer.headers);
        transfer.headers = nullptr;
    }

    // Starts queued transfers while fewer than kMaxParallel run.
    void startWaiting()
    {
        while (running_.size() < kMaxParallel && !waiting_.empty()) {
            std::shared_ptr<GdtHttpRequest::State> state = waiting_.front();
            if (state->urls.empty()) {
                waiting_.pop_front();
                finish(state);
                continue;
            }
            auto transfer = std::make_unique<Transfer>();
            transfer->state = state;
            transfer->url = escapeSpaces(state->urls.back());
            transfer->body = state->bodies.empty() ? std::string() : state->bodies.back();
            state->urls.pop_back();
            if (!state->bodies.empty()) state->bodies.pop_back();
            // Its last transfer started: the request ends when that one ends.
            if (state->urls.empty()) waiting_.pop_front();
            ++state->running;
            if (!multi_ || state->cancelled.load() || !openHandle(*transfer)) {
                fail(*state);
                ended(state);
                continue;
            }
            curl_multi_add_handle(multi_, transfer->easy);
            running_.push_back(std::move(transfer));
        }
    }

    void handleDone(CURLMsg* message)
    {
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        const CURLcode code = message->data.result;
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        long connects = 0;
        if (curl_easy_getinfo(transfer->easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK)
            connectionsOpened.fetch_add(connects);
        GdtHttpRequest::State& state = *transfer->state;
        release(*transfer);
        if (code == CURLE_OK && status == 500 && !state.platformForm && transfer->retries < GdtHttpRequest::kMaxRetries) {
            ++transfer->retries;
            transfer->reply.clear();
            if (openHandle(*transfer)) {
                curl_multi_add_handle(multi_, transfer->easy);
                return;
            }
            fail(state);
        } else if (code == CURLE_OK && status == 200 && usableReply(state, transfer->reply)) {
            state.replies.push_back(std::move(transfer->reply));
        } else {
            fail(state);
        }
        drop(transfer);
    }

    void drop(Transfer* transfer)
    {
        std::shared_ptr<GdtHttpRequest::State> state = transfer->state;
        std::erase_if(running_, [&](const auto& t) { return t.get() == transfer; });
        ended(state);
    }

    // Transfers whose owner has gone stop at once.
    void dropCancelled()
    {
        std::vector<Transfer*> cancelled;
        for (const auto& transfer : running_)
            if (transfer->state->cancelled.load(std::memory_order_relaxed)) cancelled.push_back(transfer.get());
        for (Transfer* transfer : cancelled) {
            release(*transfer);
            drop(transfer);
        }
    }

    void run()
    {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                for (auto& state : incoming_) waiting_.push_back(std::move(state));
                incoming_.clear();
            }
            dropCancelled();
            startWaiting();
            if (running_.empty()) {
                // Idle: sleeps until a request arrives (the wake-up), keeping its connections.
                if (multi_) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
                // Without a multi handle every request fails at once; the loop must not spin meanwhile.
                else std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            int active = 0;
            curl_multi_perform(multi_, &active);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
                if (message->msg == CURLMSG_DONE) handleDone(message);
            startWaiting();
            // Short, so that a cancelled request stops soon.
            if (!running_.empty()) curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
        }
        for (auto& transfer : running_) {
            release(*transfer);
            fail(*transfer->state);
        }
        running_.clear();
    }

    std::mutex mutex_;
    std::deque<std::shared_ptr<GdtHttpRequest::State>> incoming_;  // guarded by mutex_
    bool stopping_ = false;                                       // guarded by mutex_
    CURLM* multi_ = nullptr;
    std::thread thread_;
    // The worker's own.
    std::deque<std::shared_ptr<GdtHttpRequest::State>> waiting_;
    std::vector<std::unique_ptr<Transfer>> running_;
};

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

GdtHttpRequest::GdtHttpRequest() : GdtHttpRequest(kNotification, false) {}

GdtHttpRequest::GdtHttpRequest(const char* notification, bool platformForm)
    : notification_(notification), platformForm_(platformForm), state_(std::make_shared<State>())
{
    setCascadeOpacityEnabled(true);
    touchBlock_ = TouchDispatcher::shared().block();
    busy_ = IdlingResources::busy("GdtHttpRequest");
}

GdtHttpRequest::~GdtHttpRequest()
{
    state_->cancelled.store(true);
}

GdtHttpRequest* GdtHttpRequest::post(Node* owner, const std::string& url, Dictionary* dict)
{
    if (dict && !dict->has(kRequestIdKey)) dict->setString(kRequestIdKey, newRequestId());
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

std::string GdtHttpRequest::newRequestId()
{
    // Not the game's seeded chances: two clients started with one seed must not share ids.
    std::random_device device;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = device();
        for (int digit = 0; digit < 8; ++digit, bits >>= 4) id += kDigits[bits & 0xF];
    }
    return id;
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
    return liveRequests.load();
}

long GdtHttpRequest::connectionsOpened()
{
    return ::connectionsOpened.load();
}

void GdtHttpRequest::begin(Node* owner, const std::string& url, std::string body, bool isPost)
{
    state_->urls = {url};
    state_->bodies = {std::move(body)};
    state_->isPost = isPost;
    state_->platformForm = platformForm_;
    state_->settings = TransferSettings::current();
    busy_ = IdlingResources::busy("GdtHttpRequest " + url);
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
    liveRequests.fetch_add(1);
    ApiWorker::shared().submit(state_);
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
    busy_.release();
    released();
}

void GdtHttpRequest::update(float)
{
    if (finished_ || !state_->done.load(std::memory_order_acquire)) return;
    finished_ = true;
    unscheduleUpdate();
    touchBlock_.release();
    busy_.release();
    released();
    auto* result = Array::create();
    result->add(Boolean::create(!state_->error));
    result->add(String::create(state_->replies.empty() ? std::string(kNetworkError) : state_->replies.back()));
    RefPtr<GdtHttpRequest> keepAlive(this);
    removeFromParent();
    NotificationCenter::shared().post(notification_, result);
}

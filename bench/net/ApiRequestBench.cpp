// 200 sequential "home" requests to the reference server on loopback: libcurl with a new
// connection for each, libcurl reusing one, and the game's own request client (which reuses
// its connections), delivered through frame steps as the game does. Prints the ratios.
#include "NetFixture.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Value.h"
#include "net/CurlSetup.h"
#include "net/GdtHttpRequest.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

using namespace engine;

namespace {

// One benchmark iteration is a batch of this many requests, so the stored times are per batch. The
// text that main() prints has the 200 written out and must change with this.
constexpr int kRequests = 200;

// The dictionary is autoreleased and post() drains the pool before it returns, so make a new one
// for each request instead of keeping one across calls.
Dictionary* command(const std::string& mode, const std::string& userId)
{
    auto* dict = makeAutoreleased<Dictionary>();
    dict->setString("mode", mode);
    dict->setString("userId", userId);
    dict->setString("token", "");
    dict->setString("osType", "Android");
    return dict;
}

// Members are destroyed in reverse order: the node goes before the engine, the engine before the
// server, and the directory they were given goes last. Keep that order when adding fields.
struct World {
    nettest::TempDir dir;
    std::optional<nettest::ServerProcess> server;
    std::optional<nettest::EngineHarness> engine;
    RefPtr<Node> owner;
    std::string url;
    std::string userId;
    std::string homeBody;
    std::map<std::string, double> seconds;  // mean wall time of the 200 requests

    World()
    {
        // The last argument 0 keeps a value already set in the environment; the built-in default
        // applies only when there is none.
        setenv("GDT_BINARY_DIR", GDT_BINARY_DIR_DEFAULT, 0);
        server.emplace(dir.path());
        engine.emplace(dir.path());
        owner = Node::create();
        // Dereferences the running scene, so the engine harness has to exist by this point.
        Director::shared().runningScene()->addChild(owner.get());
        url = server->url("/gdt");
        ensureCurlReady();
        std::optional<std::string> reply = post(command("login", ""));
        rapidjson::Document document;
        // Without a reply the document stays null, and the IsObject() test below then stops
        // HasMember() from being called on a non-object. userId ends up empty, which GameClient
        // reports as a failed run.
        if (reply) document.Parse(reply->c_str());
        userId = document.IsObject() && document.HasMember("userId") && document["userId"].IsString()
                                       ? document["userId"].GetString()
                                       : "";
        // Encoded once by the game's own encoder, so both curl variants send the body the client
        // would send for this command without encoding it again per request.
        homeBody = GdtHttpRequest::requestBody(command("home", userId));
    }

    // One request through the game's client; frames step until it delivers.
    std::optional<std::string> post(Dictionary* dict)
    {
        // Three states: no value means still waiting, an empty string means a failure was
        // delivered, and other text is the answer. The empty string is needed to end the loop
        // below at once instead of at the deadline; it becomes nullopt at the end.
        std::optional<std::string> reply;
        // The lambda writes to the local reply by reference, so the observer must be removed
        // before this function returns, also after a timeout.
        NotificationCenter::shared().addObserver(owner.get(), [&](Ref* object) {
            auto* array = dynamic_cast<Array*>(object);
            auto* ok = array ? array->at<Boolean>(0) : nullptr;
            auto* text = array ? array->at<String>(1) : nullptr;
            if (ok && ok->value() && text) reply = text->value();
            else reply = std::string();
        }, GdtHttpRequest::kNotification);
        GdtHttpRequest::post(owner.get(), url, dict);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reply && std::chrono::steady_clock::now() < deadline) {
            // Each step advances the engine by 1/60 s, but the loop only yields between steps and
            // adds no sleep of its own, so a reply is not held back to the next real frame.
            Director::shared().step(1.0f / 60);
            std::this_thread::yield();
        }
        NotificationCenter::shared().removeAllObservers(owner.get());
        AutoreleasePool::drain();
        if (reply && reply->empty()) return std::nullopt;
        return reply;
    }

    // Sets every option on each call because the handle may be new or reused. The write target is
    // a local string, so the pointer left in the handle is valid only until this call returns.
    bool curlOnce(CURL* easy)
    {
        std::string body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // libcurl keeps this pointer and does not copy the data; homeBody lives in the World and
        // so outlasts the transfer. The explicit size saves curl from measuring the string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, homeBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(homeBody.size()));
        // The unary plus turns the lambda into a plain function pointer, which the variadic
        // curl_easy_setopt needs. Returning less than size * count would make curl abort the
        // transfer.
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* out) {
            static_cast<std::string*>(out)->append(data, size * count);
            return size * count;
        });
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        long status = 0;
        // curl reports CURLE_OK for an HTTP error page too, so the status has to be checked
        // separately.
        return curl_easy_perform(easy) == CURLE_OK && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
               status == 200 && !body.empty();
    }
};

World& world()
{
    static World instance;
    return instance;
}

// Runs body once per iteration and stores the mean under key for main(): batches of 0.4, 0.5 and
// 0.6 s give 0.5.
template <class Fn>
void timed(benchmark::State& state, const std::string& key, Fn&& body)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!body()) state.SkipWithError("a request failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    world().seconds[key] = runs ? total / runs : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRequests));
}

void CurlNewConnectionEach(benchmark::State& state)
{
    timed(state, "new", [] {
        for (int i = 0; i < kRequests; ++i) {
            CURL* easy = curl_easy_init();
            const bool ok = world().curlOnce(easy);
            // Cleanup closes the handle's connection, which forces the next request to connect
            // again. It comes before the check so that a failure does not leak the handle.
            curl_easy_cleanup(easy);
            if (!ok) return false;
        }
        return true;
    });
}

void CurlReusedConnection(benchmark::State& state)
{
    timed(state, "reused", [] {
        // One handle serves the whole batch, since its connection cache lives as long as it does.
        // Each iteration makes a new handle and so still pays for one connect.
        CURL* easy = curl_easy_init();
        bool ok = true;
        for (int i = 0; i < kRequests && ok; ++i) ok = world().curlOnce(easy);
        curl_easy_cleanup(easy);
        return ok;
    });
}

void GameClient(benchmark::State& state)
{
    // Taken before the counter is read, so that connections opened for the login are not counted.
    World& w = world();
    const long before = GdtHttpRequest::connectionsOpened();
    timed(state, "client", [&] {
        for (int i = 0; i < kRequests; ++i) {
            auto reply = w.post(command("home", w.userId));
            if (!reply || reply->find("\"userId\"") == std::string::npos) return false;
        }
        return !w.userId.empty();
    });
    state.counters["connections"] = static_cast<double>(GdtHttpRequest::connectionsOpened() - before);
}

} // namespace

// Real time is used because most of a request is spent waiting, which CPU time would not show.
BENCHMARK(CurlNewConnectionEach)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CurlReusedConnection)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(GameClient)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto& s = world().seconds;
    // Both keys are tested first because a benchmark filter can leave either out, and a mean of 0
    // would divide by zero.
    if (s.count("new") && s.count("reused") && s["reused"] > 0)
        std::printf("200 home requests, new connection each / reused: %.2fx (%.3f s / %.3f s)\n", s["new"] / s["reused"],
                    s["new"], s["reused"]);
    if (s.count("client") && s.count("new") && s["new"] > 0)
        std::printf("game client (reusing) / new connection each: %.2fx (%.3f s / %.3f s)\n", s["client"] / s["new"],
                    s["client"], s["new"]);
    benchmark::Shutdown();
    return 0;
}

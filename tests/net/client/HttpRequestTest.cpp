/*
 * Drives GdtHttpRequest against a server process on the local machine and checks what the owning
 * node gets back. A test registers a Caller as observer, posts or gets, then steps engine frames
 * until the notification has been recorded in the Caller's replies. Around that it checks the side
 * effects: the overlay child on the owner, the shared touch switch, the retry count, the reply cap
 * and the saved player state. Replies are broadcast through one notification center, so a Caller
 * has to listen again before each request. Settings, touches and the worker count are
 * process-wide, which is why set-up and tear-down put them back or wait for them.
 */
#include "NetFixture.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "net/GdtHttpRequest.h"
#include "net/envelope/Envelope.h"
#include "state/GlobalConfig.h"
#include "tests/support/HostileServer.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <optional>

using namespace engine;
using nettest::EngineHarness;
using nettest::ServerProcess;
using nettest::TempDir;

namespace {

// A page as the callers are written: observe, post, take the reply, stop observing, and
// apply the player state only from a usable reply.
struct Caller {
    struct Reply {
        bool ok = false;
        std::string text;
    };
    RefPtr<Node> node = Node::create();
    std::vector<Reply> replies;
    // Null means replies are recorded but no player state is applied.
    GlobalConfig* config = nullptr;

    // Arms the observer for one reply. The callback unregisters itself when it fires, so a request
    // sent without a new listen() is never recorded here.
    void listen()
    {
        NotificationCenter::shared().addObserver(node.get(), [this](Ref* object) {
            // Unregistering comes first because a failing ASSERT below returns from the callback,
            // and the observer must be gone on that path too.
            NotificationCenter::shared().removeObserver(node.get(), GdtHttpRequest::kNotification);
            auto* array = dynamic_cast<Array*>(object);
            ASSERT_TRUE(array);
            ASSERT_EQ(array->count(), 2u);
            auto* ok = array->at<Boolean>(0);
            auto* text = array->at<String>(1);
            ASSERT_TRUE(ok && text);
            replies.push_back({ok->value(), text->value()});
            if (ok->value() && config) {
                rapidjson::Document reply;
                // Text that does not parse leaves the document null, so the IsObject() test also
                // covers malformed JSON and the config stays as it was.
                reply.Parse(text->value().c_str());
                if (reply.IsObject()) config->updateUserInfo(reply);
            }
        }, GdtHttpRequest::kNotification);
    }
    void post(const std::string& url, Dictionary* dict)
    {
        // The observer has to be in place before the request starts, or a reply could be broadcast
        // with nobody recording it.
        listen();
        GdtHttpRequest::post(node.get(), url, dict);
    }
};

// Builds a login command. The dictionary is autoreleased, so a test hands it straight to post()
// and never releases it itself.
Dictionary* login()
{
    auto* dict = makeAutoreleased<Dictionary>();
    dict->setString("mode", "login");
    dict->setString("userId", "");
    dict->setString("token", "");
    dict->setString("osType", "Android");
    return dict;
}

// Member order matters: server and engine both use dir, so dir is built first. Destruction runs
// the other way, so the caller's node goes before the engine, and the server before the directory
// it serves from.
class HttpRequest : public ::testing::Test {
protected:
    TempDir dir;
    ServerProcess server{dir.path()};
    EngineHarness engine{dir.path()};
    Caller caller;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test waits on a server
        // that did not start.
        ASSERT_TRUE(server.started());
        TouchDispatcher::shared().setDispatchEvents(true);
        // The owner must be in the running scene, because a request is not sent until its owner
        // runs.
        Director::shared().runningScene()->addChild(caller.node.get());
    }
    void TearDown() override
    {
        // Workers run in real time and can outlive the reply, so they are drained here while the
        // server and the engine still exist.
        EXPECT_TRUE(engine.runUntil([] { return GdtHttpRequest::activeWorkers() == 0; }));
        caller.node->removeFromParent();
    }
    // The count covers all replies since the last clear(). A second request in the same test
    // therefore waits for delivered(2), as delivered() would already hold from the first.
    bool delivered(size_t count = 1)
    {
        return engine.runUntil([&] { return caller.replies.size() >= count; }, 20);
    }
};

TEST(RequestBody, EncodingEdgeCases)
{
    // The empty command is "{}", two bytes XORed with 2.
    auto* empty = makeAutoreleased<Dictionary>();
    EXPECT_EQ(GdtHttpRequest::dict2json(empty), "{}");
    EXPECT_EQ(GdtHttpRequest::requestBody(empty), "data=" + envelope::encodeRequest(std::string_view("{}")));
    EXPECT_EQ(envelope::decodeRequest(GdtHttpRequest::requestBody(empty).substr(5)), std::optional<std::string>("{}"));

    // A text of 256 bytes is XORed with 0: its Base64 is that of the plain JSON.
    auto* dict = makeAutoreleased<Dictionary>();
    dict->setString("mode", "login");
    // The size of the JSON with an empty pad: 23 bytes for the mode member alone plus 15 for the
    // separator, indent, key and quotes make 38. The pad is then 256 - 38 = 218 characters long.
    const size_t base = GdtHttpRequest::dict2json(dict).size() + std::string(",\n    \"pad\": \"\"").size();
    dict->setString("pad", std::string(256 - base, 'x'));
    const std::string json = GdtHttpRequest::dict2json(dict);
    ASSERT_EQ(json.size(), 256u);
    // Position 1 is right after the opening brace, so this pins both the first member and its
    // newline and four-space indent.
    EXPECT_EQ(json.find("\n    \"mode\": \"login\""), 1u);
    std::string plain = envelope::base64Encode(json);
    // Applies the three substitutions by hand. 256 bytes leave one over after groups of three, so
    // the Base64 ends in "==" and the field in "..".
    for (char& c : plain) c = c == '+' ? '-' : c == '/' ? '_' : c == '=' ? '.' : c;
    EXPECT_EQ(GdtHttpRequest::requestBody(dict), "data=" + plain);
}

TEST_F(HttpRequest, LoginReachesTheServerAndTheReplyIsDecoded)
{
    caller.post(server.url("/gdt"), login());
    // The overlay covers the owner until the reply is in.
    ASSERT_EQ(caller.node->childCount(), 1u);
    auto* overlay = caller.node->children()[0];
    EXPECT_EQ(overlay->zOrder(), GdtHttpRequest::kZOrder);
    // Fatal, because the next lines index the first child.
    ASSERT_FALSE(overlay->children().empty());
    EXPECT_EQ(overlay->children()[0]->kindName(), "LayerColor");
    EXPECT_EQ(overlay->children()[0]->opacity(), 128);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    ASSERT_TRUE(delivered());
    EXPECT_TRUE(caller.replies[0].ok) << caller.replies[0].text;
    rapidjson::Document reply;
    reply.Parse(caller.replies[0].text.c_str());
    ASSERT_TRUE(reply.IsObject());
    EXPECT_TRUE(reply["success"].IsTrue());
    EXPECT_TRUE(reply["userId"].IsString() && reply["userId"].GetStringLength() > 0);
    // No frame is stepped after the reply is seen, so touches and overlay must be back by the end
    // of the frame that delivers it.
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_TRUE(caller.node->children().empty());
}

TEST_F(HttpRequest, GetDeliversTheFileUnchangedAndSendsSpacesEncoded)
{
    // The content only looks like JSON. Getting it back byte for byte shows that a GET is neither
    // decoded nor parsed.
    nettest::writeFile(server.contentDir() / "a file.txt", "{not json}");
    caller.listen();
    GdtHttpRequest::get(caller.node.get(), server.url("/content/a file.txt"));
    ASSERT_TRUE(delivered());
    EXPECT_TRUE(caller.replies[0].ok);
    EXPECT_EQ(caller.replies[0].text, "{not json}");
}

TEST_F(HttpRequest, TwentyServerErrorsAreRetriedAndTheTwentyFirstCounts)
{
    GlobalConfig config((dir.path() / "config").string());
    ASSERT_TRUE(config.saveObject());
    caller.config = &config;

    ASSERT_TRUE(server.fault("500", 20, "/gdt"));
    caller.post(server.url("/gdt"), login());
    ASSERT_TRUE(delivered());
    EXPECT_TRUE(caller.replies[0].ok) << caller.replies[0].text;
    // Zero left means all 20 faults were used up, so the good reply came from try 21.
    EXPECT_EQ(server.pendingFaults(), 0);
    EXPECT_FALSE(config.userId.empty());

    // With 21 faults the last permitted try fails as well. Had a 22nd been made, it would have met
    // a healthy server and come back ok.
    ASSERT_TRUE(server.fault("500", 21, "/gdt"));
    caller.post(server.url("/gdt"), login());
    ASSERT_TRUE(delivered(2));
    EXPECT_FALSE(caller.replies[1].ok);
    EXPECT_EQ(caller.replies[1].text, GdtHttpRequest::kNetworkError);
    EXPECT_EQ(server.pendingFaults(), 0) << "all 21 tries were made";
}

TEST_F(HttpRequest, FailedTransfersAndUnusableRepliesAreNetworkErrors)
{
    // One second is shorter than the 3000 ms passed to each fault below, so the hanging reply ends
    // by timeout. The harness puts the default settings back when it is destroyed.
    Settings::shared().requestTimeoutSeconds = 1;
    GlobalConfig config((dir.path() / "config").string());
    ASSERT_TRUE(config.saveObject());
    // The bytes on disk before any failure; each case below compares against them to show that no
    // failed reply reached the player state.
    const std::string saved = nettest::readFile(config.configPath());
    caller.config = &config;

    struct Case {
        const char* mode;
        int count;
    };
    // A 500 is retried, so it takes 21 faults to use up every try. The others get one fault each:
    // if they were retried, the second try would succeed and the case would fail.
    for (const Case& c : {Case{"500", 21}, Case{"404", 1}, Case{"hang", 1}, Case{"close", 1}, Case{"garbage", 1},
                          Case{"truncate", 1}, Case{"short", 1}}) {
        SCOPED_TRACE(c.mode);
        // Starts each mode from a clean slate, so that faults left from one case are not counted
        // in the next.
        server.fault("off", 0, "/");
        ASSERT_TRUE(server.fault(c.mode, c.count, "/gdt", 3000));
        caller.replies.clear();
        caller.post(server.url("/gdt"), login());
        EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
        ASSERT_TRUE(delivered());
        EXPECT_FALSE(caller.replies[0].ok);
        EXPECT_EQ(caller.replies[0].text, GdtHttpRequest::kNetworkError);
        EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
        EXPECT_EQ(nettest::readFile(config.configPath()), saved);
    }
    // Nothing listens on this port any more.
    caller.replies.clear();
    caller.post("http://127.0.0.1:1/gdt", login());
    ASSERT_TRUE(delivered());
    EXPECT_FALSE(caller.replies[0].ok);
}

TEST_F(HttpRequest, AnOwnerRemovedMidRequestGetsNothingAndTouchesComeBack)
{
    // The 1500 ms hang leaves time to remove the owner while the worker is still waiting for its
    // answer.
    ASSERT_TRUE(server.fault("hang", 1, "/gdt", 1500));
    caller.post(server.url("/gdt"), login());
    engine.frames(5);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    caller.node->removeFromParent();
    // Checked with no frame in between: leaving the scene has to restore touches by itself.
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    EXPECT_TRUE(engine.runUntil([] { return GdtHttpRequest::activeWorkers() == 0; }));
    // Extra frames after the worker has ended, so that a notification posted late would still show
    // up in replies.
    engine.frames(5);
    EXPECT_TRUE(caller.replies.empty());
    // The callback never fired, so it never unregistered itself. It captures the Caller, which is
    // about to be destroyed.
    NotificationCenter::shared().removeAllObservers(caller.node.get());
}

TEST_F(HttpRequest, AnOwnerThatEntersLaterStillSends)
{
    RefPtr<Node> page = Node::create();
    Caller later;
    // The second Caller owns a node outside the scene, so posting here only prepares the request.
    later.node = page;
    later.post(server.url("/gdt"), login());
    engine.frames(10);
    EXPECT_EQ(GdtHttpRequest::activeWorkers(), 0) << "nothing is sent before the owner runs";
    // Entering the running scene is what starts the transfer; nothing is posted again.
    Director::shared().runningScene()->addChild(page.get());
    ASSERT_TRUE(engine.runUntil([&] { return !later.replies.empty(); }));
    EXPECT_TRUE(later.replies[0].ok);
    page->removeFromParent();
}

TEST_F(HttpRequest, OverlappingRequestsRestoreTouchesOnlyAfterTheLastAndKeepThemOffWhenTheyWereOff)
{
    // Replies are broadcast, so the slow request's owner does not listen; its node shows
    // when it has delivered.
    ASSERT_TRUE(server.fault("hang", 1, "/gdt", 800));
    RefPtr<Node> slow = Node::create();
    Director::shared().runningScene()->addChild(slow.get());
    GdtHttpRequest::post(slow.get(), server.url("/gdt"), login());
    // The slow request holds the hang before the other one is sent.
    ASSERT_TRUE(engine.runUntil([&] { return server.pendingFaults() == 0; }));
    caller.post(server.url("/gdt"), login());
    ASSERT_TRUE(delivered());
    // The slow owner still has its overlay, so the first request is in flight while the second has
    // already been delivered.
    EXPECT_EQ(slow->childCount(), 1u);
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    ASSERT_TRUE(engine.runUntil([&] { return slow->childCount() == 0; }));
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    slow->removeFromParent();

    // Touches are already off before this request, and it must leave them as it found them and not
    // simply switch them on.
    TouchDispatcher::shared().setDispatchEvents(false);
    caller.post(server.url("/gdt"), login());
    // The count is 2, not 3: the slow reply was broadcast after this Caller had unregistered, so
    // it was not recorded.
    ASSERT_TRUE(delivered(2));
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    TouchDispatcher::shared().setDispatchEvents(true);
}

// Requests one after another share one connection to the game host.
TEST_F(HttpRequest, SequentialRequestsReuseOneConnection)
{
    // The counter is process-wide and earlier tests may have raised it, so only the difference
    // means anything.
    const long before = GdtHttpRequest::connectionsOpened();
    for (size_t i = 1; i <= 5; ++i) {
        caller.post(server.url("/gdt"), login());
        // Waiting for reply i before the next post keeps the requests from overlapping, since two
        // at once could need a second connection.
        ASSERT_TRUE(delivered(i));
        EXPECT_TRUE(caller.replies.back().ok) << caller.replies.back().text;
    }
    // A fresh server each test, so exactly one connection: none would mean the count is not kept.
    EXPECT_EQ(GdtHttpRequest::connectionsOpened() - before, 1);
}

// A reply over the cap is the network error whether its length is declared or it just keeps
// coming; one within the cap arrives whole.
TEST_F(HttpRequest, RepliesOverTheCapAreNetworkErrors)
{
    const std::string body(100000, 'x');
    struct Case {
        const char* name;
        testsupport::HostileServer::Reply reply;
        long long cap;
        bool ok;
    };
    // The true length declared, or none (the closing connection ends the body).
    const testsupport::HostileServer::Reply declared{200, body};
    const testsupport::HostileServer::Reply undeclared{200, body, -1};
    // The body is 100000 bytes, so a cap of 99999 is exceeded by one byte and a cap of 100000 is
    // met exactly, which is still allowed.
    const Case cases[] = {
        {"declared, over", declared, 99999, false},
        {"undeclared, over", undeclared, 99999, false},
        {"declared, at the cap", declared, 100000, true},
        {"undeclared, at the cap", undeclared, 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts its request count at zero, which the check for exactly
        // one request depends on.
        testsupport::HostileServer raw;
        ASSERT_TRUE(raw.running());
        raw.serve("/file", c.reply);
        Settings::shared().maxReplyBytes = c.cap;
        caller.replies.clear();
        caller.listen();
        GdtHttpRequest::get(caller.node.get(), raw.url("/file"));
        ASSERT_TRUE(delivered());
        EXPECT_EQ(caller.replies[0].ok, c.ok);
        EXPECT_EQ(caller.replies[0].text, c.ok ? body : std::string(GdtHttpRequest::kNetworkError));
        EXPECT_EQ(raw.requests("/file"), 1) << "the error must come from the reply, not from reaching the server";
    }
    // The game API's own replies obey the cap too.
    Settings::shared().maxReplyBytes = 16;
    caller.replies.clear();
    caller.post(server.url("/gdt"), login());
    ASSERT_TRUE(delivered());
    EXPECT_FALSE(caller.replies[0].ok);
    Settings::shared().maxReplyBytes = Settings().maxReplyBytes;
}

// Stands outside the fixture because its server needs the certificate files at construction. The
// fixture's waiting and clean-up are therefore repeated by hand at the end.
TEST(HttpsRequest, VerifiesTheServerAgainstTheConfiguredCa)
{
    TempDir dir;
    nettest::TestCertificates certs(dir.path() / "tls");
    ASSERT_TRUE(certs.ok);
    ServerProcess server(dir.path(), {certs.certFile, certs.keyFile});
    ASSERT_TRUE(server.started());
    EngineHarness engine(dir.path());
    Caller caller;
    Director::shared().runningScene()->addChild(caller.node.get());

    // Has to follow the harness, whose constructor resets the settings to their defaults.
    Settings::shared().caBundlePath = certs.caFile;
    caller.post(server.url("/gdt"), login());
    ASSERT_TRUE(engine.runUntil([&] { return caller.replies.size() == 1; }));
    EXPECT_TRUE(caller.replies[0].ok) << caller.replies[0].text;

    // The server and its certificate are unchanged and only the accepted CA differs. A connection
    // verified under the first CA must not carry this request, or it would succeed.
    Settings::shared().caBundlePath = certs.otherCaFile;
    caller.post(server.url("/gdt"), login());
    ASSERT_TRUE(engine.runUntil([&] { return caller.replies.size() == 2; }));
    EXPECT_FALSE(caller.replies[1].ok);
    EXPECT_TRUE(engine.runUntil([] { return GdtHttpRequest::activeWorkers() == 0; }));
    caller.node->removeFromParent();
}

} // namespace

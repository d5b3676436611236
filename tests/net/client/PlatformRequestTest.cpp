/*
 * Tests QPHttpRequest against an in-process peer that records what it receives. One observer stays
 * registered for the whole test and collects each reply. The tests compare the form body the peer
 * saw with the fields that were sent, and check that the dialog and the touch switch follow the
 * request from post to reply or removal. Unlike the game API requests, these are not tied to an
 * owner node passed in by the test.
 */
#include "NetFixture.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "net/QPHttpRequest.h"
#include "server/core/FormBody.h"
#include "state/GlobalConfig.h"
#include "tests/support/HostileServer.h"
#include "widgets/ModalDialog.h"

#include <gtest/gtest.h>

using namespace engine;
using nettest::EngineHarness;
using nettest::TempDir;

namespace {

// The listener is a bare node outside the scene that serves as the observer's key. Members are
// destroyed in reverse order, so listener and peer go before the engine.
class PlatformRequest : public ::testing::Test {
protected:
    TempDir dir;
    EngineHarness engine{dir.path()};
    testsupport::HostileServer peer;
    RefPtr<Node> listener = Node::create();
    std::vector<std::pair<bool, std::string>> replies;

    void SetUp() override
    {
        ASSERT_TRUE(peer.running());
        TouchDispatcher::shared().setDispatchEvents(true);
        NotificationCenter::shared().addObserver(listener.get(), [this](Ref* object) {
            auto* array = dynamic_cast<Array*>(object);
            auto* ok = array ? array->at<Boolean>(0) : nullptr;
            auto* text = array ? array->at<String>(1) : nullptr;
            ASSERT_TRUE(ok && text);
            replies.emplace_back(ok->value(), text->value());
        }, QPHttpRequest::kNotification);
    }
    // The callback captures the fixture, so it must be gone before the fixture is.
    void TearDown() override { NotificationCenter::shared().removeAllObservers(listener.get()); }
    // True as soon as one reply is held, so a test that sends again has to clear replies first.
    bool delivered() { return engine.runUntil([&] { return !replies.empty(); }, 20); }
};

// Values the form separators would split or the decoder would turn into other bytes arrive
// as they were sent, after "userId" and in the dictionary's order.
TEST_F(PlatformRequest, FormValuesReachThePeerIntact)
{
    peer.serve("/message/list", "<html>ok</html>");
    // The user id is not among the fields below; the request takes it from the shared config, and
    // it needs the same escaping.
    GlobalConfig::sharedObject()->userId = "u&1=2";
    RefPtr<Dictionary> fields(Dictionary::create());
    // Unescaped, & and = would split the field, + would become a space and %20 would be decoded to
    // one.
    const std::string tricky = "a&b=c+d%20e 100% 日本語";
    fields->setString("note", tricky);
    fields->setString("k&=+", "v");
    fields->setInt("threadId", 42);
    fields->setDouble("ratio", 0.5);
    fields->setBool("flag", true);
    // A list has no form value, so the field is left out altogether, while the true flag is sent
    // as "1".
    fields->set("list", Array::create());
    QPHttpRequest::post(peer.url("/message/list"), fields.get(), "メッセージを取得しています");
    EXPECT_TRUE(ModalDialog::isDisplayed());
    EXPECT_FALSE(TouchDispatcher::shared().isDispatchEvents());
    ASSERT_TRUE(delivered());
    EXPECT_TRUE(replies[0].first);
    EXPECT_EQ(replies[0].second, "<html>ok</html>");
    EXPECT_FALSE(ModalDialog::isDisplayed());
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());

    const std::string body = peer.lastBody("/message/list");
    EXPECT_EQ(server::formField(body, "userId"), "u&1=2");
    EXPECT_EQ(server::formField(body, "note"), tricky);
    EXPECT_EQ(server::formField(body, "k&=+"), "v");
    EXPECT_EQ(server::formField(body, "threadId"), "42");
    EXPECT_EQ(server::formField(body, "ratio"), "0.5");
    EXPECT_EQ(server::formField(body, "flag"), "1");
    EXPECT_EQ(server::formField(body, "list"), std::nullopt);
    // rfind with position 0 tests for a prefix, so userId must be the very first field.
    EXPECT_EQ(body.rfind("userId=", 0), 0u) << body;
    EXPECT_LT(body.find("note="), body.find("threadId="));
}

TEST_F(PlatformRequest, FailuresPostTheNetworkErrorAndAGoneSceneGetsNothing)
{
    peer.serve("/busy", testsupport::HostileServer::Reply{500, "busy"});
    // A null dictionary is accepted and adds no fields.
    QPHttpRequest::post(peer.url("/busy"), nullptr, "…");
    ASSERT_TRUE(delivered());
    EXPECT_FALSE(replies[0].first);
    EXPECT_EQ(replies[0].second, QPHttpRequest::kNetworkError);
    EXPECT_EQ(peer.requests("/busy"), 1) << "no retries";
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());

    // The scene goes before the answer: nothing is delivered and touches come back.
    replies.clear();
    peer.serve("/late", "late");
    QPHttpRequest* request = QPHttpRequest::post(peer.url("/late"), nullptr, "…");
    EXPECT_EQ(QPHttpRequest::lastRequest(), request);
    // No frame runs between post and removal, so the answer cannot have been delivered yet. The
    // pointer is not used after this line.
    request->removeFromParent();
    EXPECT_EQ(QPHttpRequest::lastRequest(), nullptr);
    EXPECT_FALSE(ModalDialog::isDisplayed());
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
    // The condition never holds, so this just runs frames for half a second and gives a stray
    // answer time to appear.
    engine.runUntil([] { return false; }, 0.5);
    EXPECT_TRUE(replies.empty());
}

} // namespace

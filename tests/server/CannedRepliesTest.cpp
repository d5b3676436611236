/*
 * Runs a server and checks that replies queued through /_canned stand in for the real answers of
 * /gdt commands. A posted control names a mode and carries either a JSON reply or raw text; a
 * later request of that mode uses up one queued reply. GET on the same path reports how many are
 * left and DELETE drops them. The path exists only while the testControl option is on.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

class CannedReplies : public ::testing::Test {
protected:
    // Declared before server so that it is destroyed after it: the server stops while its
    // environment still exists.
    ServerTest env;
    std::unique_ptr<RunningServer> server;

    void SetUp() override { server = std::make_unique<RunningServer>(env.options()); }
    HttpResult control(const std::string& body) { return httpPost(server->url("/_canned"), body); }
    // The decoded payload of one command's reply, as the client reads it.
    std::string payload(const std::string& requestJson) {
        // An unexpected status is recorded but does not stop the test, and an undecodable body
        // turns into a marker text that fails the caller's comparison.
        const auto result = httpPost(server->url("/gdt"), "data=" + envelope::encodeRequest(requestJson));
        EXPECT_EQ(result.status, 200);
        return envelope::decodeReply(result.body).value_or("<undecodable>");
    }
    std::string pending() { return httpGet(server->url("/_canned")).body; }
};

TEST_F(CannedReplies, StandInForTheCommandCountedAndInOrderWithoutTouchingTheStore) {
    const auto first = call(*server, R"({"mode": "login", "userId": ""})");
    ASSERT_TRUE(first["success"].GetBool());
    const std::string userId = first["userId"].GetString();
    const std::string home = R"({"mode": "home", "userId": ")" + userId + R"("})";

    // The queue now holds 2 home replies from this control, 1 from the next, which has no count,
    // and 1 for noSuchCommand: 4 in all.
    ASSERT_EQ(control(R"({"mode": "home", "count": 2, "reply": {"success": true, "userInfo": [1, 2]}})").body, "ok");
    ASSERT_EQ(control(R"({"mode": "home", "raw": "not json {"})").body, "ok");
    ASSERT_EQ(control(R"({"mode": "noSuchCommand", "reply": 7})").body, "ok");
    EXPECT_EQ(pending(), "pending 4");

    EXPECT_EQ(payload(home), R"({"success":true,"userInfo":[1,2]})");
    // Position 1 is right after the opening brace, so success must be the first member.
    EXPECT_EQ(payload(R"({"mode": "login", "userId": ")" + userId + R"("})").find("\"success\":true"), 1u)
        << "other modes still reach their commands";
    EXPECT_EQ(payload(home), R"({"success":true,"userInfo":[1,2]})");
    // Raw text comes back unchanged although it is not JSON, and only after the two replies queued
    // before it.
    EXPECT_EQ(payload(home), "not json {");
    EXPECT_EQ(payload(R"({"mode": "noSuchCommand"})"), "7") << "a mode the server lacks can be canned too";
    EXPECT_EQ(pending(), "pending 0");
    const auto real = call(*server, home);
    EXPECT_TRUE(real["success"].GetBool()) << "the real command answers again once the queue is spent";

    ASSERT_EQ(control(R"({"mode": "home", "count": 5, "reply": {}})").body, "ok");
    HttpOptions remove;
    remove.method = "DELETE";
    EXPECT_EQ(httpGet(server->url("/_canned"), remove).status, 200);
    EXPECT_EQ(pending(), "pending 0");
    EXPECT_TRUE(call(*server, home)["success"].GetBool());
}

TEST_F(CannedReplies, MalformedControlsAreRefused) {
    const char* const bad[] = {
        "mode=home",                                        // a form, not JSON
        R"({"reply": {}})",                                 // no mode
        R"({"mode": "", "reply": {}})",                     // empty mode
        R"({"mode": "home"})",                              // no payload
        R"({"mode": "home", "reply": {}, "raw": "x"})",     // both payloads
        R"({"mode": "home", "raw": 3})",                    // raw not text
        R"({"mode": "home", "count": 0, "reply": {}})",     // count below one
        R"({"mode": "home", "count": "2", "reply": {}})",   // count not a number
    };
    for (const char* body : bad) EXPECT_EQ(control(body).status, 400) << body;
    EXPECT_EQ(pending(), "pending 0");
    // Huge counts are clamped, not overflowed.
    ASSERT_EQ(control(R"({"mode": "home", "count": 99999999999, "reply": {}})").body, "ok");
    // 99999999999 does not fit in 32 bits; the control is accepted and the count is cut to
    // 1000000.
    EXPECT_EQ(pending(), "pending 1000000");
}

TEST(CannedRepliesOptions, OffWithoutTheTestSwitch) {
    ServerTest env;
    auto options = env.options();
    options.testControl = false;
    RunningServer server(options);
    EXPECT_EQ(httpPost(server.url("/_canned"), R"({"mode": "login", "reply": {}})").status, 404);
    // Login gets its real answer, so the refused control left nothing behind.
    EXPECT_TRUE(call(server, R"({"mode": "login", "userId": ""})")["success"].GetBool());
}

} // namespace
} // namespace servertest

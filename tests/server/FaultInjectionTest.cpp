/*
 * Checks the server's fault switch, a control address that makes later requests fail on purpose,
 * as a client would experience it. A test posts a rule to /_fault with a mode and optionally a
 * count, a path prefix or a time in ms; matching requests use the rule up, after which the server
 * answers normally again. The tests tell apart faults seen as a status, as a broken transfer, and
 * only in the body.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

class FaultInjection : public ::testing::Test {
protected:
    ServerTest env;
    std::unique_ptr<RunningServer> server;
    // The two halves use different letters, so a body cut at 1000 bytes can be compared exactly
    // with the first half.
    const std::string file = std::string(1000, 'f') + std::string(1000, 's');
    const std::string login = "data=" + envelope::encodeRequest(std::string(R"({"mode": "login", "userId": ""})"));

    void SetUp() override {
        writeFile(env.content.contentDir / "GDT" / "big.bin", file);
        server = std::make_unique<RunningServer>(env.options());
    }
    // ASSERT_EQ returns from the function on failure, so it needs a void function such as this
    // one.
    void inject(const std::string& form) { ASSERT_EQ(httpPost(server->url("/_fault"), form).body, "ok") << form; }
    // Success needs a finished transfer, status 200 and a body that decodes, since some faults
    // spoil just one of the three.
    bool loginWorks() {
        const auto result = httpPost(server->url("/gdt"), login);
        return result.code == CURLE_OK && result.status == 200 && envelope::decodeReply(result.body).has_value();
    }
};

TEST_F(FaultInjection, StatusFaultsCountDownThenServeNormally) {
    inject("mode=500&count=2&path=/gdt");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(httpPost(server->url("/gdt"), login).status, 500);
    EXPECT_TRUE(loginWorks());

    inject("mode=404&path=/content/GDT/");
    // Requests outside the prefix neither fail nor use up the rule. It has no count and so applies
    // once: the first matching request gets 404 and the next gets the file.
    EXPECT_EQ(httpGet(server->url("/content/info.dat")).status, 200) << "the path filter spares other files";
    EXPECT_TRUE(loginWorks());
    EXPECT_EQ(httpGet(server->url("/content/GDT/big.bin")).status, 404);
    EXPECT_EQ(httpGet(server->url("/content/GDT/big.bin")).body, file);
}

TEST_F(FaultInjection, ConnectionFaultsAsTheClientSeesThem) {
    inject("mode=close&path=/gdt");
    auto closed = httpPost(server->url("/gdt"), login);
    // Curl reports a connection closed without an answer in either way, depending on how the close
    // reaches it.
    EXPECT_TRUE(closed.code == CURLE_GOT_NOTHING || closed.code == CURLE_RECV_ERROR) << curl_easy_strerror(closed.code);
    EXPECT_EQ(closed.status, 0);

    inject("mode=hang&ms=5000");
    HttpOptions quick;
    quick.timeoutMs = 300;
    auto hung = httpGet(server->url("/content/info.dat"), quick);
    EXPECT_EQ(hung.code, CURLE_OPERATION_TIMEDOUT);

    inject("mode=truncate&path=/content/GDT/big.bin");
    auto cut = httpGet(server->url("/content/GDT/big.bin"));
    // The headers arrive and announce the full length, hence status 200, but the connection ends
    // after 1000 of 2000 bytes.
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.body, file.substr(0, 1000));

    inject("mode=truncate&path=/gdt");
    EXPECT_EQ(httpPost(server->url("/gdt"), login).code, CURLE_PARTIAL_FILE);
    EXPECT_TRUE(loginWorks());
}

TEST_F(FaultInjection, BodyFaultsKeepTheStatusButSpoilTheContent) {
    inject("mode=garbage&path=/gdt");
    auto garbage = httpPost(server->url("/gdt"), login);
    EXPECT_EQ(garbage.code, CURLE_OK);
    EXPECT_EQ(garbage.status, 200);
    EXPECT_FALSE(envelope::decodeReply(garbage.body).has_value());

    inject("mode=garbage&path=/content/");
    auto spoiled = httpGet(server->url("/content/GDT/big.bin"));
    EXPECT_EQ(spoiled.status, 200);
    EXPECT_EQ(spoiled.body.size(), file.size());
    EXPECT_NE(spoiled.body, file);

    inject("mode=short&path=/content/");
    auto half = httpGet(server->url("/content/GDT/big.bin"));
    // Unlike truncate, the transfer counts as complete, so curl sees no error and the missing half
    // shows only in the content.
    EXPECT_EQ(half.code, CURLE_OK);
    EXPECT_EQ(half.body, file.substr(0, 1000));
    EXPECT_EQ(httpGet(server->url("/content/GDT/big.bin")).body, file);
}

TEST_F(FaultInjection, ControlsRefuseBadRequestsAndCanBeCleared) {
    for (const char* form : {"mode=explode", "mode=500&count=0", "mode=500&count=x", "mode=hang&ms=-1", ""}) {
        EXPECT_EQ(httpPost(server->url("/_fault"), form).status, 400) << form;
    }
    inject("mode=500&count=50");
    inject("mode=off");
    EXPECT_TRUE(loginWorks());
}

TEST_F(FaultInjection, HugeCountsAndHangsAreClampedNotOverflowed) {
    inject("mode=500&count=2147483647&path=/content/none");
    inject("mode=404&count=2147483647&path=/content/none");
    inject("mode=hang&ms=9223372036854775807&path=/content/GDT/big.bin");
    // Each huge count is cut to 1,000,000, and the hang adds 1: 1,000,000 + 1,000,000 + 1 =
    // 2,000,001.
    EXPECT_EQ(httpGet(server->url("/_fault")).body, "pending 2000001");
    HttpOptions quick;
    quick.timeoutMs = 500;
    EXPECT_EQ(httpGet(server->url("/content/GDT/big.bin"), quick).code, CURLE_OPERATION_TIMEDOUT)
        << "the longest hang still hangs rather than wrapping round to none";
    // This count does not fit in 64 bits and is refused, whereas the large counts above that can
    // be read are cut down.
    EXPECT_EQ(httpPost(server->url("/_fault"), "mode=500&count=99999999999999999999").status, 400);
    EXPECT_TRUE(loginWorks());
}

TEST_F(FaultInjection, StoppingTheServerEndsAHang) {
    // The hang lasts 60 s and the client waits 30 s, so finishing within 10 s shows that stop()
    // ended the request and not either timer. The polling relies on /_fault being exempt from a
    // rule without a path.
    inject("mode=hang&ms=60000");
    std::thread client([this] {
        HttpOptions slow;
        slow.timeoutMs = 30000;
        httpGet(server->url("/content/info.dat"), slow);
    });
    // The hang is in progress once its rule is used up.
    for (int i = 0; i < 1000 && httpGet(server->url("/_fault")).body != "pending 0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(httpGet(server->url("/_fault")).body, "pending 0");
    const auto started = std::chrono::steady_clock::now();
    server->stop();
    client.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

} // namespace
} // namespace servertest

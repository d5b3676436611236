/*
 * Posts hand-built form bodies to a live server's /gdt address and decodes what comes back, so the
 * request envelope is tested separately from what the commands do. A body is the word data, an
 * equals sign and the encoded JSON. Whatever is wrong inside the envelope is answered with status
 * 200 and a decodable reply whose success is false. A body above the size limit gets the plain
 * HTTP status 413 instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

class ApiEnvelope : public ::testing::Test {
protected:
    ServerTest env;
    // Must stay below env: members are initialised in the order they are declared, and the
    // server's options are taken from env.
    RunningServer server{env.options()};
};

std::string field(const std::string& json) { return "data=" + envelope::encodeRequest(json); }

TEST_F(ApiEnvelope, MalformedBodiesGetAWellFormedFailure) {
    // A parser that calls itself once per bracket would go 100000 levels deep on this text. The
    // server has to answer with an ordinary failure and stay up.
    const std::string deep(100000, '[');
    const std::string cases[] = {
        "",
        "other=1",
        "data=",
        "data=%%%",
        "data=!!!not-base64!!!",
        field("not json"),
        field("[]"),
        field("\"login\""),
        field("{}"),
        field(R"({"userId": ""})"),
        field(R"({"mode": 1})"),
        field(R"({"mode": null})"),
        field(R"({"mode": "noSuchCommand", "userId": ""})"),
        field("{\"mode\": \"login\", \"userId\": \"\xff\xfe\"}"),
        field(R"({"mode": "login", "userId": ""} trailing)"),
        field(deep),
    };
    for (const auto& body : cases) {
        const auto result = httpPost(server.url("/gdt"), body);
        ASSERT_EQ(result.code, CURLE_OK);
        EXPECT_EQ(result.status, 200) << body.substr(0, 60);
        const auto json = envelope::decodeReply(result.body);
        ASSERT_TRUE(json.has_value()) << body.substr(0, 60);
        rapidjson::Document reply;
        reply.Parse(json->c_str());
        ASSERT_TRUE(reply.IsObject()) << *json;
        EXPECT_TRUE(reply["success"].IsFalse()) << body.substr(0, 60);
        EXPECT_TRUE(reply["error"].IsString() && reply["error"].GetStringLength() > 0) << *json;
    }
}

TEST_F(ApiEnvelope, SubstitutesAndPercentEscapesBothDecode) {
    // A request whose encoding needs all three substitutes, sent once as the codec writes it and
    // once fully percent-escaped with the original Base64 symbols, as a generic form encoder would.
    const std::string json = R"({"mode": "login", "userId": "", "token": ")" + std::string(36, 'x') + "\"}";
    const std::string raw = envelope::base64Encode(envelope::scramble(json));
    // These three checks guard the test itself: if the encoding of this text lacked one of the
    // symbols, the loop below would pass without having tried its substitute or its escape.
    ASSERT_NE(raw.find('+'), std::string::npos);
    ASSERT_NE(raw.find('/'), std::string::npos);
    ASSERT_NE(raw.find('='), std::string::npos);
    std::string escaped;
    for (char c : raw) {
        if (c == '+') escaped += "%2B";
        else if (c == '/') escaped += "%2F";
        else if (c == '=') escaped += "%3D";
        else escaped += c;
    }
    for (const auto& body : {field(json), "data=" + escaped}) {
        const auto result = httpPost(server.url("/gdt"), body);
        rapidjson::Document reply;
        // An undecodable reply becomes empty text, which does not parse to an object, so the next
        // check fails cleanly where dereferencing the empty optional would be undefined.
        reply.Parse(envelope::decodeReply(result.body).value_or("").c_str());
        ASSERT_TRUE(reply.IsObject());
        EXPECT_TRUE(reply["success"].IsTrue()) << body;
    }
}

TEST_F(ApiEnvelope, LargeCommandsPassAndHugeBodiesAreRefused) {
    // Larger than the HTTP library's 8 KiB default for form bodies, well below the 1 MiB limit.
    const std::string pad(60000, 'x');
    for (const auto& [json, ok] : {std::pair{R"({"mode": "login", "userId": "", "pad": ")" + pad + "\"}", true},
                                   std::pair{R"({"mode": "login", "userId": "", "token": ")" + pad + "\"}", false}}) {
        auto big = httpPost(server.url("/gdt"), field(json));
        EXPECT_EQ(big.status, 200);
        rapidjson::Document reply;
        reply.Parse(envelope::decodeReply(big.body).value_or("").c_str());
        ASSERT_TRUE(reply.IsObject());
        EXPECT_EQ(reply["success"].IsTrue(), ok) << "a 60000-byte push token is refused, other large commands pass";
    }

    // 2 << 20 is 2097152 bytes, twice the limit of 1048576.
    const auto huge = httpPost(server.url("/gdt"), "data=" + std::string(2 << 20, 'A'));
    EXPECT_EQ(huge.status, 413);
}

} // namespace
} // namespace servertest

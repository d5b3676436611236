/*
 * Checks the request and reply encoding against results worked out independently of it. A request
 * is pretty-printed JSON, XORed with the low byte of its length, Base64 encoded, with three
 * characters substituted. The tests compare fixed strings, a decoder written out by hand and known
 * Base64 pairs, and also cover lengths where the XOR key is zero and text that must be refused.
 */
#include "net/envelope/Envelope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace {

// An independent reading of the request steps, written without the codec's helpers, so that a
// shared mistake in encode and decode cannot pass as a round trip.
std::optional<std::string> decodeFieldByHand(std::string field) {
  for (char& c : field) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
    else if (c == '.') c = '=';
  }
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : field) {
    if (c == '=') break;
    const auto pos = alphabet.find(c);
    if (pos == std::string::npos) return std::nullopt;
    // Collects six bits per character and emits a byte once eight are held. For "eX8.", e is 30
    // and X is 23, giving 12 bits with the value 1943; shifted right by 4 that is 121, 'y', and
    // four bits carry over to the next character.
    bits = (bits << 6) | static_cast<unsigned>(pos);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  // XOR keeps the length, so the key can be recovered from the decoded size: two bytes give key 2,
  // and 'y' ^ 2 is '{' again.
  const auto key = static_cast<unsigned char>(bytes.size() & 0xFF);
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  return bytes;
}

rapidjson::Document parse(const std::string& json) {
  rapidjson::Document doc;
  doc.Parse(json.c_str(), json.size());
  // Not fatal, since a function that returns a value cannot use ASSERT; the document is returned
  // even after a parse error.
  EXPECT_FALSE(doc.HasParseError()) << json;
  return doc;
}

TEST(Envelope, EmptyDictionaryIsTwoBytesXoredWithTwo) {
  rapidjson::Document empty(rapidjson::kObjectType);
  EXPECT_EQ(envelope::writeJson(empty), "{}");
  // '{' ^ 2 = 'y', '}' ^ 2 = '\x7f'; Base64 "eX8=" with the pad substituted.
  EXPECT_EQ(envelope::requestBody(empty), "data=eX8.");
  EXPECT_EQ(decodeFieldByHand("eX8."), "{}");
}

TEST(Envelope, RequestsAreFourSpacePrettyJson) {
  auto doc = parse(R"({"mode":"login","userId":"","list":[1,2]})");
  EXPECT_EQ(envelope::writeJson(doc),
            "{\n    \"mode\": \"login\",\n    \"userId\": \"\",\n    \"list\": [\n        1,\n        2\n    ]\n}");
}

TEST(Envelope, LengthMultipleOf256IsXoredWithZero) {
  // {"mode":"x","pad":"aaaa..."} padded so the pretty text is exactly 512 bytes.
  std::string pad;
  std::string json;
  // Each 'a' adds one byte to the 34 bytes of the text with an empty pad, so the loop stops at
  // 478. If the layout changed and 512 were never hit, the ASSERT below would catch it.
  for (int n = 0; n < 600; ++n) {
    rapidjson::Document doc(rapidjson::kObjectType);
    doc.AddMember("mode", "x", doc.GetAllocator());
    doc.AddMember("pad", rapidjson::Value(pad.c_str(), doc.GetAllocator()), doc.GetAllocator());
    json = envelope::writeJson(doc);
    if (json.size() == 512) break;
    pad += 'a';
  }
  ASSERT_EQ(json.size(), 512u);
  // 512 & 0xFF is 0, so scrambling leaves the text as it is.
  EXPECT_EQ(envelope::scramble(json), json);
  std::string plainBase64 = envelope::base64Encode(json);
  for (char& c : plainBase64) {
    if (c == '+') c = '-';
    else if (c == '/') c = '_';
    else if (c == '=') c = '.';
  }
  EXPECT_EQ(envelope::encodeRequest(json), plainBase64);
  EXPECT_EQ(decodeFieldByHand(envelope::encodeRequest(json)), json);
}

TEST(Envelope, RoundTripsAgainstTheHandDecoding) {
  // Texts chosen so their Base64 holds '+', '/' and padding, and with multi-byte UTF-8.
  const std::string cases[] = {
      R"({"mode":"nameChange","name":"ブラス"})",
      R"({"mode":"x","v":"\u00ff\u00fe\u00fd>>>???"})",
      R"({"a":[true,false,null,1.5,-3,{"b":{}}]})",
      R"({"mode":"x","k":"&=+%/ ?#"})",
  };
  bool sawPlus = false, sawSlash = false, sawPad = false;
  for (const auto& text : cases) {
    const auto doc = parse(text);
    const std::string json = envelope::writeJson(doc);
    const std::string field = envelope::encodeRequest(doc);
    // None of the characters that have a meaning in a form body may be left in the field.
    EXPECT_EQ(field.find_first_of("+/="), std::string::npos) << field;
    // The same bytes in standard Base64, used to see which of the three substitutions a case
    // really exercises.
    const std::string raw = envelope::base64Encode(envelope::scramble(json));
    sawPlus |= raw.find('+') != std::string::npos;
    sawSlash |= raw.find('/') != std::string::npos;
    sawPad |= raw.find('=') != std::string::npos;
    EXPECT_EQ(decodeFieldByHand(field), json);
    EXPECT_EQ(envelope::decodeRequest(field), json);
    EXPECT_EQ(envelope::decodeReply(envelope::encodeReply(json)), json);
  }
  EXPECT_TRUE(sawPlus && sawSlash && sawPad) << "the cases should exercise every substitute";
}

TEST(Envelope, Base64MatchesKnownVectorsAndRefusesMalformedText) {
  // The lengths cover no, one and two pad characters. The bytes FB FF split into 62, 63 and 60,
  // which are '+', '/' and '8'.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xfb\xff", "+/8="}};
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(envelope::base64Encode(plain), encoded);
    EXPECT_EQ(envelope::base64Decode(encoded), plain);
  }
  // Covers a length that is not a multiple of four, data after padding, too much padding,
  // characters outside the alphabet and padding at the start or in the middle. "Zh==" is refused
  // because h is 33, which leaves a set bit among the four unused ones.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zh==", "Zm9v!", "Zm 9v", "=Zm9", "Zm8=Zm8="}) {
    EXPECT_EQ(envelope::base64Decode(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(envelope::decodeReply("<html>error</html>"), std::nullopt);
  // The field for "{}" without its final '.', so the length is no longer a multiple of four.
  EXPECT_EQ(envelope::decodeRequest("eX8"), std::nullopt);
}

} // namespace

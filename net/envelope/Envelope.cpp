/*
 * Turns JSON into scrambled Base64 text and back again. Encoding writes the JSON, XORs it and
 * applies Base64, with a symbol swap at the end for requests; decoding walks the same steps in
 * reverse. A text the Base64 step refuses comes out of the decoders as an empty optional, before
 * the XOR is tried. No state is kept between calls, and the lookup table is constant.
 */
#include "net/envelope/Envelope.h"

#include <array>
#include <cstdint>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace envelope {
namespace {

// A symbol's position is its 6-bit value: 'A' is 0, 'a' 26, '0' 52, '/' 63. The decode table is
// built from this string, so both directions follow it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts the alphabet at compile time. Bytes outside it keep -1, and so does '=', which
// base64Decode therefore has to handle before its lookup.
constexpr std::array<int8_t, 256> makeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) {
    entry = -1;
  }
  // Stopping at 64 leaves out the string's terminating zero, so a zero byte in the input stays
  // invalid.
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
  return table;
}

constexpr std::array<int8_t, 256> kDecodeTable = makeDecodeTable();

std::string substitute(std::string text, char from, char to) {
  for (char& c : text) {
    if (c == from) {
      c = to;
    }
  }
  return text;
}

} // namespace

std::string writeJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  // The indentation counts towards the text's length, and so towards the XOR key that scramble
  // derives from it.
  writer.SetIndent(' ', 4);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string writeCompactJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::string scramble(std::string_view bytes) {
  // A text of 300 bytes gives key 44, one of 256 bytes gives key 0 and stays as it is. The output
  // is as long as the input, so a second call finds the same key and restores the text.
  const auto key = static_cast<unsigned char>(bytes.size() & 0xFF);
  std::string out(bytes);
  for (char& c : out) {
    c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended into the neighbouring bits. "Man"
    // becomes 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const size_t rest = bytes.size() - i;
  // One leftover byte fills two symbols, the second padded with zero bits: "M" gives "TQ==". Two
  // leftover bytes fill three: "Ma" gives "TWE=".
  if (rest == 1) {
    const uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  // Empty text passes this test and decodes to an empty string, not to a refusal.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t n = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding counts only at the very end. In "A=B=" the first '=' fails this test, reaches the
      // table and is refused.
      if (c == '=' && last && j >= 4 - padding) {
        n <<= 6;
        continue;
      }
      const int8_t v = kDecodeTable[static_cast<unsigned char>(c)];
      if (v < 0) {
        return std::nullopt;
      }
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    // Bits below the last whole byte must be zero, or two texts would decode to the same bytes.
    if (last && ((padding == 1 && (n & 0xFF) != 0) || (padding == 2 && (n & 0xFFFF) != 0))) {
      return std::nullopt;
    }
    // The last group yields three bytes less its padding, so "TQ==" gives just "M".
    out += static_cast<char>((n >> 16) & 0xFF);
    if (!last || padding < 2) {
      out += static_cast<char>((n >> 8) & 0xFF);
    }
    if (!last || padding < 1) {
      out += static_cast<char>(n & 0xFF);
    }
  }
  return out;
}

std::string encodeRequest(std::string_view json) {
  // The swap has to follow Base64: the substitutes lie outside the alphabet, so decodeRequest can
  // undo it without ambiguity.
  std::string text = base64Encode(scramble(json));
  text = substitute(std::move(text), '+', kPlusSubstitute);
  text = substitute(std::move(text), '/', kSlashSubstitute);
  return substitute(std::move(text), '=', kPadSubstitute);
}

std::string encodeRequest(const rapidjson::Value& request) {
  return encodeRequest(writeJson(request));
}

std::string requestBody(const rapidjson::Value& request) {
  return std::string(kFormField) + "=" + encodeRequest(request);
}

std::optional<std::string> decodeRequest(std::string_view field) {
  std::string text(field);
  text = substitute(std::move(text), kPlusSubstitute, '+');
  text = substitute(std::move(text), kSlashSubstitute, '/');
  text = substitute(std::move(text), kPadSubstitute, '=');
  auto bytes = base64Decode(text);
  if (!bytes) {
    return std::nullopt;
  }
  return scramble(*bytes);
}

std::string encodeReply(std::string_view json) {
  return base64Encode(scramble(json));
}

std::string encodeReply(const rapidjson::Value& reply) {
  return encodeReply(writeCompactJson(reply));
}

std::optional<std::string> decodeReply(std::string_view body) {
  auto bytes = base64Decode(body);
  if (!bytes) {
    return std::nullopt;
  }
  return scramble(*bytes);
}

} // namespace envelope

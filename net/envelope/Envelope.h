#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

// The scrambled envelope of the game API, shared by client and server so the two cannot disagree.
//
// Request body: "data=" + encodeRequest(json). The JSON is XORed byte by byte with the low 8 bits of
// its length, Base64-encoded with padding, and then the three Base64 symbols that a form body would
// mangle are swapped for URL-safe substitutes:
//     '+' -> '-'     '/' -> '_'     '=' -> '.'
// Reply body: the same XOR and Base64, without the substitution.
namespace envelope {

inline constexpr char kPlusSubstitute = '-';
inline constexpr char kSlashSubstitute = '_';
inline constexpr char kPadSubstitute = '.';

// The form field that carries an encoded request.
inline constexpr std::string_view kFormField = "data";

// Pretty-printed with an indent of four spaces, as every request is written.
std::string writeJson(const rapidjson::Value& value);
// Compact; used for replies, whose layout is free.
std::string writeCompactJson(const rapidjson::Value& value);

// XOR with the low 8 bits of the text's own length (the key is the same in both directions).
std::string scramble(std::string_view bytes);

std::string base64Encode(std::string_view bytes);
// Standard alphabet with padding; anything else (stray characters, bad length, bits after the
// padding) is refused rather than decoded approximately.
std::optional<std::string> base64Decode(std::string_view text);

// The value of the "data" field, without the "data=" prefix.
std::string encodeRequest(std::string_view json);
std::string encodeRequest(const rapidjson::Value& request);
// The full form body "data=...".
std::string requestBody(const rapidjson::Value& request);
std::optional<std::string> decodeRequest(std::string_view field);

std::string encodeReply(std::string_view json);
std::string encodeReply(const rapidjson::Value& reply);
std::optional<std::string> decodeReply(std::string_view body);

} // namespace envelope

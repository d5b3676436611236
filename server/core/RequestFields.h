#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace server {

// Checked reads of request fields: a missing key or a wrong type is a CommandFailure, never a
// RapidJSON assertion.
std::string requireString(const rapidjson::Value& request, const char* key);
// Absent gives `fallback`; present with another type is a failure.
std::string optionalString(const rapidjson::Value& request, const char* key, std::string_view fallback = {});
// A JSON number with an integral value inside [low, high].
int64_t requireInteger(const rapidjson::Value& request, const char* key, int64_t low, int64_t high);

// True when the text holds a C0/C1 control character or DEL.
bool hasControlCharacters(std::string_view text);

} // namespace server

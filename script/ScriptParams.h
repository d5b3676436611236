#pragma once

#include <rapidjson/document.h>

#include <string>

// Parameter reading shared by every command: a key that is absent, or holds a value of the
// wrong JSON type, keeps the default. Booleans count only as the literal true; integers must be
// JSON integers within 32 bits.
namespace script_params {

std::string text(const rapidjson::Value& params, const char* key, std::string fallback = {});
bool flag(const rapidjson::Value& params, const char* key, bool fallback = false);
int integer(const rapidjson::Value& params, const char* key, int fallback);
double number(const rapidjson::Value& params, const char* key, double fallback);
// The member when it is an object, else none.
const rapidjson::Value* object(const rapidjson::Value& params, const char* key);
const rapidjson::Value* array(const rapidjson::Value& params, const char* key);

} // namespace script_params

namespace script_params {

// Reads members that a file must have; the first missing or mistyped one clears `ok`.
class Required {
public:
    bool ok = true;
    int integer(const rapidjson::Value& object, const char* key);
    std::string text(const rapidjson::Value& object, const char* key);
    // An empty object stands in for a missing one, so reads inside it fail too.
    const rapidjson::Value& object(const rapidjson::Value& object, const char* key);
    const rapidjson::Value& array(const rapidjson::Value& object, const char* key);

private:
    const rapidjson::Value* find(const rapidjson::Value& object, const char* key);
};

} // namespace script_params

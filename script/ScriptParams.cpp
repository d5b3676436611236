/*
 * Reads typed values out of parsed JSON. The free functions answer a missing key with a default or
 * null, while Required records the failure in ok, so a caller can read many members and test once
 * at the end. Both go through member(), which treats a value that is not an object as having no
 * keys.
 */
#include "script/ScriptParams.h"

namespace script_params {
namespace {

const rapidjson::Value* member(const rapidjson::Value& params, const char* key)
{
    // FindMember() may only be called on an object, hence the test. The pointer returned leads
    // into the document and is good only while that stays alive and unchanged.
    if (!params.IsObject()) return nullptr;
    auto it = params.FindMember(key);
    return it == params.MemberEnd() ? nullptr : &it->value;
}

} // namespace

std::string text(const rapidjson::Value& params, const char* key, std::string fallback)
{
    const rapidjson::Value* v = member(params, key);
    // The length is passed along so that a string with a zero character inside is not cut short.
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

bool flag(const rapidjson::Value& params, const char* key, bool fallback)
{
    const rapidjson::Value* v = member(params, key);
    if (!v) return fallback;
    // The fallback serves only an absent key. A present 1 or "true" gives false, even when the
    // fallback is true.
    return v->IsTrue();
}

int integer(const rapidjson::Value& params, const char* key, int fallback)
{
    const rapidjson::Value* v = member(params, key);
    // 5 is accepted, but 5.5 and 3000000000 give the fallback; number() takes all three.
    return v && v->IsInt() ? v->GetInt() : fallback;
}

double number(const rapidjson::Value& params, const char* key, double fallback)
{
    const rapidjson::Value* v = member(params, key);
    return v && v->IsNumber() ? v->GetDouble() : fallback;
}

const rapidjson::Value* object(const rapidjson::Value& params, const char* key)
{
    const rapidjson::Value* v = member(params, key);
    return v && v->IsObject() ? v : nullptr;
}

const rapidjson::Value* array(const rapidjson::Value& params, const char* key)
{
    const rapidjson::Value* v = member(params, key);
    return v && v->IsArray() ? v : nullptr;
}

const rapidjson::Value* Required::find(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* v = member(object, key);
    // Covers the absent key; the typed readers clear ok for a wrong type. Nothing here sets it
    // back to true.
    if (!v) ok = false;
    return v;
}

int Required::integer(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* v = find(object, key);
    if (v && v->IsInt()) return v->GetInt();
    ok = false;
    return 0;
}

std::string Required::text(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* v = find(object, key);
    if (v && v->IsString()) return std::string(v->GetString(), v->GetStringLength());
    ok = false;
    return {};
}

const rapidjson::Value& Required::object(const rapidjson::Value& object, const char* key)
{
    // Static because a reference to it is returned and must outlive the call.
    static const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value* v = find(object, key);
    if (v && v->IsObject()) return *v;
    ok = false;
    return empty;
}

const rapidjson::Value& Required::array(const rapidjson::Value& object, const char* key)
{
    static const rapidjson::Value empty(rapidjson::kArrayType);
    const rapidjson::Value* v = find(object, key);
    if (v && v->IsArray()) return *v;
    ok = false;
    return empty;
}

} // namespace script_params

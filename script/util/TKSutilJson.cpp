/*
 * Converts between JSON values and engine containers, and between JSON values and text. Both
 * directions recurse in pairs: a container function hands each entry to an object function, which
 * picks the type and calls back for nested containers. An entry without a counterpart is reported
 * as null or false, and the container function then leaves it out. parseJson() limits the nesting,
 * which also bounds the recursion of a later conversion.
 */
#include "script/util/TKSutil.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Value.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <utility>
#include <vector>

bool TKSutil::parseJson(std::string_view text, rapidjson::Document& document)
{
    // The length is passed along, so the text needs no terminating zero. Anything but whitespace
    // after the first value counts as a parse error.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    bool ok = !document.HasParseError();
    // Depth check with an explicit stack: the walk itself must not recurse either.
    std::vector<std::pair<const rapidjson::Value*, int>> pending;
    // The root has depth 1. The stack holds pointers into the document, so the document must not
    // change until the walk is over.
    if (ok) pending.emplace_back(&document, 1);
    while (ok && !pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->IsObject()) {
            // Only containers are measured: 128 arrays inside one another pass, even with a number
            // in the innermost, while a 129th fails even when empty. Clearing ok ends the loop
            // before another entry is taken.
            if (depth > kMaxJsonDepth) ok = false;
            for (auto& member : value->GetObject()) pending.emplace_back(&member.value, depth + 1);
        } else if (value->IsArray()) {
            if (depth > kMaxJsonDepth) ok = false;
            for (auto& element : value->GetArray()) pending.emplace_back(&element, depth + 1);
        }
    }
    if (!ok) document.SetNull();
    return ok;
}

engine::Ref* TKSutil::json2object(const rapidjson::Value& value)
{
    if (value.IsObject()) return json2dict(value);
    if (value.IsArray()) return json2array(value);
    // Built from pointer and length, so a text with a zero character inside is not cut short.
    if (value.IsString()) return engine::String::create(std::string(value.GetString(), value.GetStringLength()));
    // Integers take this path too and are exact up to 2^53; 9007199254740993 turns into
    // 9007199254740992.
    if (value.IsNumber()) return engine::Double::create(value.GetDouble());
    if (value.IsBool()) return engine::Boolean::create(value.GetBool());
    return nullptr;
}

engine::Dictionary* TKSutil::json2dict(const rapidjson::Value& object)
{
    auto* dict = engine::Dictionary::create();
    // A value of another type gives an empty dictionary, not null, so callers can use the result
    // directly.
    if (!object.IsObject()) return dict;
    for (const auto& member : object.GetObject()) {
        if (engine::Ref* value = json2object(member.value))
            dict->set(std::string_view(member.name.GetString(), member.name.GetStringLength()), value);
    }
    return dict;
}

engine::Array* TKSutil::json2array(const rapidjson::Value& array)
{
    auto* result = engine::Array::create();
    if (!array.IsArray()) return result;
    for (const auto& element : array.GetArray()) {
        // Later elements move up when one is left out: [1, null, 2] gives two entries, with 2 at
        // index 1.
        if (engine::Ref* value = json2object(element)) result->add(value);
    }
    return result;
}

namespace {

// False when the object has no JSON form.
bool object2json(const engine::Ref* object, rapidjson::Value& out, rapidjson::Document& document)
{
    auto& allocator = document.GetAllocator();
    // A null object fails this cast and all those below, so it ends at the final false and is
    // skipped.
    if (auto* i = dynamic_cast<const engine::Integer*>(object)) {
        if (i->value() < 0) out.SetInt(i->value());
        else out.SetUint(static_cast<unsigned>(i->value()));
        return true;
    }
    if (auto* f = dynamic_cast<const engine::Float*>(object)) {
        // JSON has no form for NaN or infinity, and the writer stops at them. Leaving out one
        // entry here keeps toJsonText() from returning nothing for the whole document.
        if (!std::isfinite(f->value())) return false;
        // Widening keeps the float's exact value, so 0.1f is written as 0.10000000149011612.
        out.SetDouble(f->value());
        return true;
    }
    if (auto* d = dynamic_cast<const engine::Double*>(object)) {
        if (!std::isfinite(d->value())) return false;
        out.SetDouble(d->value());
        return true;
    }
    if (auto* b = dynamic_cast<const engine::Boolean*>(object)) {
        out.SetBool(b->value());
        return true;
    }
    if (auto* s = dynamic_cast<const engine::String*>(object)) {
        out.SetString(s->value().data(), static_cast<rapidjson::SizeType>(s->value().size()), allocator);
        return true;
    }
    if (auto* dict = dynamic_cast<const engine::Dictionary*>(object)) {
        out.SetObject();
        TKSutil::dict2json(dict, out, document);
        return true;
    }
    if (auto* array = dynamic_cast<const engine::Array*>(object)) {
        out.SetArray();
        TKSutil::array2json(array, out, document);
        return true;
    }
    return false;
}

} // namespace

void TKSutil::dict2json(const engine::Dictionary* dict, rapidjson::Value& object, rapidjson::Document& document)
{
    if (!object.IsObject()) object.SetObject();
    // A null dictionary adds nothing: an object passed in keeps its members, and any other value
    // has already become an empty object.
    if (!dict) return;
    for (const auto& [key, value] : *dict) {
        rapidjson::Value converted;
        if (!object2json(value.get(), converted, document)) continue;
        rapidjson::Value name(key.data(), static_cast<rapidjson::SizeType>(key.size()), document.GetAllocator());
        // AddMember() moves both values out and leaves them null, which is why each turn makes new
        // ones. It does not look for an existing name, so filling an object that already has the
        // key leaves two members of that name.
        object.AddMember(name, converted, document.GetAllocator());
    }
}

void TKSutil::array2json(const engine::Array* array, rapidjson::Value& out, rapidjson::Document& document)
{
    if (!out.IsArray()) out.SetArray();
    if (!array) return;
    for (const auto& element : *array) {
        rapidjson::Value converted;
        if (object2json(element.get(), converted, document)) out.PushBack(converted, document.GetAllocator());
    }
}

// Either writer is driven by the same Accept() walk. For an object whose member a is NaN, the
// buffer already holds the opening brace and the name when the walk stops, and the result is an
// empty string.
std::string TKSutil::toJsonText(const rapidjson::Value& value, bool pretty)
{
    rapidjson::StringBuffer buffer;
    bool ok;
    if (pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        ok = value.Accept(writer);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        ok = value.Accept(writer);
    }
    // A value the writer refuses would leave half a document; callers get nothing instead.
    return ok ? std::string(buffer.GetString(), buffer.GetSize()) : std::string();
}

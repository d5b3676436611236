#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Array;
class Dictionary;
}

// Stands for a JSON null inside an engine array, so that the elements after it keep their
// positions (records read arrays by position). Dictionaries leave null members out instead.
class JsonNull : public engine::Ref {
public:
    static JsonNull* shared();
    static bool is(const engine::Ref* object);

private:
    JsonNull() = default;
};

// Static helpers used across the program.
class TKSutil {
public:
    // Characters counted by lead byte; a stray continuation byte or an invalid lead counts as
    // one character, and a sequence cut short by the end of the text ends there.
    static int UTF8length(std::string_view text);
    // The first n characters; n <= 0 gives the whole text.
    static std::string UTF8substr(std::string_view text, int n);
    // Every occurrence, left to right, never rescanning an inserted replacement. An empty
    // `from` matches nothing.
    static void replace(std::string& text, std::string_view from, std::string_view to);
    // Pieces between separators, empty pieces dropped.
    static std::vector<std::string> split(std::string_view text, std::string_view separator);
    // Local time through strftime, at most 63 bytes.
    static std::string timeFormat(int64_t secondsSinceEpoch, const std::string& format);
    // 16 characters of [0-9a-z] from the system's random source.
    static std::string createId();

    // The whole file as bytes; empty when it cannot be read.
    static std::string getFileText(const std::string& file);
    // Sum of all bytes taken as signed 8-bit values, wrapping like a 32-bit signed sum; 0 when
    // the file cannot be read.
    static int fileCheckSum(const std::string& file);
    static int checkSum(std::string_view bytes);

    // "rrggbb" or "0xrrggbb"; fields missing from the text are 0.
    static engine::Color3B string2RGB(std::string_view text);

    // JSON objects and arrays to engine containers: every number becomes a Double, null
    // members are left out of dictionaries and become JsonNull in arrays.
    static engine::Dictionary* json2dict(const rapidjson::Value& object);
    static engine::Array* json2array(const rapidjson::Value& array);
    // Any JSON value; null gives none.
    static engine::Ref* json2object(const rapidjson::Value& value);
    // Engine containers to JSON. Texts are copied into the document's allocator, so the
    // document may outlive the containers. Kinds without a JSON form (and non-finite
    // numbers) are skipped; JsonNull is written as null.
    static void dict2json(const engine::Dictionary* dict, rapidjson::Value& object, rapidjson::Document& document);
    static void array2json(const engine::Array* array, rapidjson::Value& out, rapidjson::Document& document);
    // Whole documents as text: compact, or pretty with four-space indents.
    static std::string toJsonText(const rapidjson::Value& value, bool pretty = false);
};

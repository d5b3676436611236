#pragma once

#include "engine/Geometry.h"
#include "engine/Ref.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class ActionInterval;
class Array;
class Dictionary;
class Node;
}
class ITKSScript;

// Static helpers used across the program.
class TKSutil {
public:
    // Characters counted by lead byte (below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // else four, so a stray continuation byte starts a two-byte step); a sequence cut short by
    // the end of the text ends there.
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
    // members and elements are left out, so records read by position from what remains.
    static engine::Dictionary* json2dict(const rapidjson::Value& object);
    static engine::Array* json2array(const rapidjson::Value& array);
    // Any JSON value; null gives none.
    static engine::Ref* json2object(const rapidjson::Value& value);
    // Engine containers to JSON. Texts are copied into the document's allocator, so the
    // document may outlive the containers. Kinds without a JSON form (and non-finite
    // numbers) are skipped.
    static void dict2json(const engine::Dictionary* dict, rapidjson::Value& object, rapidjson::Document& document);
    static void array2json(const engine::Array* array, rapidjson::Value& out, rapidjson::Document& document);
    // Parses text from outside (server replies, downloaded files) without recursion, and refuses
    // documents nested deeper than kMaxJsonDepth, so a hostile text cannot exhaust the stack
    // here or in the recursive conversions above. On failure the document is null.
    static constexpr int kMaxJsonDepth = 128;
    static bool parseJson(std::string_view text, rapidjson::Document& document);
    // Whole documents as text: compact, or pretty with four-space indents.
    static std::string toJsonText(const rapidjson::Value& value, bool pretty = false);

    // The action wrapped in the ease that the type ("Quad", "Expo", "Cubic", "Back", ...) and
    // the ease name ("easeIn", "easeOut", "easeInOut") select. Names that select no ease give
    // the action unchanged, since every caller runs what it gets back.
    static engine::ActionInterval* easingCreater(const std::string& type, const std::string& ease, engine::ActionInterval* action);

    // Texts as rows of sprite frames: each character's frame name is `format` formatted with
    // the character's code (for example "num_%c.png"). A frame missing from the cache gives an
    // empty sprite in its place, so positions and tags stay as they would be.
    enum Alignment { kAlignLeft = 0, kAlignRight = 2 };
    // Right: from the last character leftwards, the first one at `start`; left: from the
    // first character rightwards, one step right of `start`. Returns the last position.
    static engine::Vec2 addStrImg(engine::Node* node, const std::string& text, const std::string& format, engine::Vec2 start,
                                  int width, float scale, int firstTag, int alignment);
    static engine::Vec2 addNumStr(engine::Node* node, int number, const std::string& format, engine::Vec2 start, int width,
                                  float scale, int firstTag, int alignment);
    // The last digit at `point`, the others leftwards, tinted, untagged. The width may be
    // fractional (an enlarged row steps by the enlarged width).
    static void addNumStrWithColor(engine::Node* node, int number, const std::string& format, engine::Vec2 point, float width,
                                   float scaleX, float scaleY, engine::Color3B color);
    static void addNumStrWithColor(engine::Node* node, int number, const std::string& format, engine::Vec2 point, float width,
                                   float scale, engine::Color3B color)
    {
        addNumStrWithColor(node, number, format, point, width, scale, scale, color);
    }

    // Script variables: every ${name} is replaced by the value of name, looked up in `first`
    // and then in `second`. Texts go in as they are, numbers as decimal integers (truncated);
    // Booleans and unknown names leave nothing. Inserted values are not scanned again.
    static std::string replaceScriptString(std::string_view text, const engine::Dictionary* first,
                                           const engine::Dictionary* second);
    // A script variable's value: `first` (the story's flags) before `second` (the global ones);
    // none when neither holds the name.
    static engine::Ref* scriptVariable(std::string_view name, const engine::Dictionary* first,
                                       const engine::Dictionary* second);
    // The first reference at or after `from`: true with the offsets of "${" and of "}".
    static bool findScriptReference(std::string_view text, size_t from, size_t& open, size_t& close);
    // A new story command for its script name (one reference owned by the caller), or none.
    // Defined with the commands in the story engine library.
    static ITKSScript* scriptClsForName(std::string_view name);

    // Opens an http, https or mailto address in the system's browser or mailer.
    static void openURL(const std::string& address);
    // The device identifier; empty when it cannot be kept.
    static std::string OpenUDID();
    // Nothing is backed up to a cloud on this platform.
    static void cloudSaveMode(const std::string& path, bool flag) {}
};

/*
 * Turns the JSON text of a scene dump into a flat vector of nodes and searches that vector by kind
 * and tag, or by text. Parsing is lenient: a missing or mistyped field takes a fallback instead of
 * failing the dump. The finders return pointers into the caller's vector, so a result dies when
 * that vector is destroyed or reallocated.
 */
#include "tests/support/DumpReader.h"

#include <rapidjson/document.h>

namespace testsupport {

namespace {

float number(const rapidjson::Value& array, rapidjson::SizeType i)
{
    // A short array reads as if padded with zeros: "bounds" of [4, 5] gives 4, 5, 0, 0.
    return array.IsArray() && i < array.Size() && array[i].IsNumber() ? static_cast<float>(array[i].GetDouble()) : 0;
}

} // namespace

std::vector<DumpedNode> readDump(const std::string& json)
{
    std::vector<DumpedNode> nodes;
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    // HasMember comes before the lookup because RapidJSON asserts on a missing key.
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("nodes") || !doc["nodes"].IsArray()) return nodes;
    for (const auto& entry : doc["nodes"].GetArray()) {
        if (!entry.IsObject()) continue;
        DumpedNode node;
        auto text = [&](const char* key) {
            return entry.HasMember(key) && entry[key].IsString() ? std::string(entry[key].GetString()) : std::string();
        };
        auto integer = [&](const char* key, int fallback) {
            // RapidJSON's IsInt is false for 3.0 and for numbers outside int, so those take the
            // fallback too.
            return entry.HasMember(key) && entry[key].IsInt() ? entry[key].GetInt() : fallback;
        };
        node.kind = text("kind");
        node.depth = integer("depth", 0);
        node.tag = integer("tag", -1);
        node.z = integer("z", 0);
        node.opacity = integer("opacity", 0);
        node.image = text("image");
        node.text = text("text");
        if (entry.HasMember("position")) node.position = {number(entry["position"], 0), number(entry["position"], 1)};
        if (entry.HasMember("bounds")) {
            const auto& b = entry["bounds"];
            node.bounds = engine::Rect(number(b, 0), number(b, 1), number(b, 2), number(b, 3));
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}

const DumpedNode* findDumped(const std::vector<DumpedNode>& nodes, const std::string& kind, int tag)
{
    // Searching for tag -1 matches nodes dumped without a tag, since readDump gives them -1;
    // kAnyTag is a separate value for that reason.
    for (const DumpedNode& node : nodes)
        if (node.kind == kind && (tag == kAnyTag || node.tag == tag)) return &node;
    return nullptr;
}

const DumpedNode* findDumpedText(const std::vector<DumpedNode>& nodes, const std::string& text)
{
    for (const DumpedNode& node : nodes)
        if (node.text == text) return &node;
    return nullptr;
}

} // namespace testsupport

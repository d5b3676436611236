/*
 * Turns property-list XML into a tree of reference-counted engine objects. parsePlist lets pugixml
 * parse the text, finds the root element and gives it to a Reader, which recurses through
 * dictionaries and arrays. Inside the Reader every finished value is passed upward as one owned
 * reference, and a null return unwinds the whole read, leaving its message in the Reader's error.
 * The root's reference finally goes to the autorelease pool. loadPlistDictionary puts file lookup
 * in front of this and a check of the root's type behind it.
 */
#include "engine/Plist.h"

#include "engine/Array.h"
#include "engine/Base64.h"
#include "engine/Dictionary.h"
#include "engine/FileUtils.h"
#include "engine/Value.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Property lists written by tools wrap base64 data across lines.
std::string stripSpace(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
    return out;
}

// The result is a view into the argument, so it must not outlive that text; blank text gives an
// empty view.
std::string_view trimmed(std::string_view text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(" \t\r\n");
    // Both positions are inclusive, hence the + 1: for " 42 " b is 1 and e is 2, giving length 2.
    return text.substr(b, e - b + 1);
}

class Reader {
public:
    std::string error;

    // Returns an owned reference (count 1), or null with `error` set.
    Ref* read(const pugi::xml_node& node, int depth)
    {
        // The root is at depth 0, so 257 nested levels pass. The limit bounds the recursion, and
        // with it the stack that a deeply nested document can use.
        if (depth > 256) return fail("nesting too deep");
        std::string_view kind = node.name();
        if (kind == "dict") return readDict(node, depth);
        if (kind == "array") return readArray(node, depth);
        if (kind == "string" || kind == "date") return new String(node.child_value());
        if (kind == "true") return new Boolean(true);
        if (kind == "false") return new Boolean(false);
        if (kind == "integer") return readInteger(node.child_value());
        if (kind == "real") return readReal(node.child_value());
        if (kind == "data") {
            auto bytes = base64Decode(stripSpace(node.child_value()));
            if (!bytes) return fail("invalid data element");
            return new String(std::move(*bytes));
        }
        return fail("unknown element <" + std::string(kind) + ">");
    }

private:
    Ref* fail(std::string message)
    {
        if (error.empty()) error = std::move(message);
        return nullptr;
    }

    Ref* readDict(const pugi::xml_node& node, int depth)
    {
        RefPtr<Dictionary> dict(new Dictionary);
        // The new object's own count plus the RefPtr's makes two; dropping the first leaves the
        // RefPtr as sole owner, so each early return below frees the half-built dictionary.
        dict->release();
        std::string key;
        bool haveKey = false;
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "key") == 0) {
                // Keys and values must alternate: two keys in a row fail here, naming the first
                // one.
                if (haveKey) return fail("key without a value: " + key);
                key = child.child_value();
                haveKey = true;
                continue;
            }
            if (!haveKey) return fail("value without a key");
            Ref* value = read(child, depth + 1);
            if (!value) return nullptr;
            dict->set(key, value);
            // Gives up the reference that read returned; the dictionary must hold its own by now.
            value->release();
            haveKey = false;
        }
        if (haveKey) return fail("key without a value: " + key);
        Dictionary* out = dict.get();
        // This extra reference is the caller's. It has to be taken before the RefPtr goes out of
        // scope and drops its own, which would otherwise destroy the result.
        out->retain();
        return out;
    }

    Ref* readArray(const pugi::xml_node& node, int depth)
    {
        RefPtr<Array> array(new Array);
        // Same ownership steps as in readDict: the RefPtr alone owns the array until the retain at
        // the end.
        array->release();
        for (pugi::xml_node child : node.children()) {
            if (child.type() != pugi::node_element) continue;
            Ref* value = read(child, depth + 1);
            if (!value) return nullptr;
            array->add(value);
            value->release();
        }
        Array* out = array.get();
        out->retain();
        return out;
    }

    Ref* readInteger(std::string_view text)
    {
        // strtoll needs a terminated string, which a view does not promise, so the digits are
        // copied.
        std::string digits(trimmed(text));
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // reject a good number.
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(digits.c_str(), &end, 10);
        // Parsing must consume everything: "12abc" stops at the a and fails.
        if (digits.empty() || *end != '\0' || errno == ERANGE) return fail("invalid integer: " + digits);
        // 2147483647 stays an Integer, while 2147483648 becomes a Double.
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return new Double(static_cast<double>(v));
        return new Integer(static_cast<int>(v));
    }

    Ref* readReal(std::string_view text)
    {
        std::string digits(trimmed(text));
        char* end = nullptr;
        double v = std::strtod(digits.c_str(), &end);
        if (digits.empty() || *end != '\0') return fail("invalid real: " + digits);
        return new Double(v);
    }
};

} // namespace

Ref* parsePlist(std::string_view xml, std::string* error)
{
    pugi::xml_document doc;
    // No entity expansion beyond XML's own five, and no external loading: pugixml reads none.
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        if (error) *error = parsed.description();
        return nullptr;
    }
    pugi::xml_node plist = doc.child("plist");
    // A document without the plist wrapper is accepted too, its top element then being the root
    // itself.
    pugi::xml_node root = plist ? plist.first_child() : doc.document_element();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    if (!root) {
        if (error) *error = "empty property list";
        return nullptr;
    }
    Reader reader;
    Ref* value = reader.read(root, 0);
    if (!value) {
        if (error) *error = reader.error;
        return nullptr;
    }
    // Hands the Reader's reference to the pool, so a caller who keeps the value past the next
    // drain must retain it.
    value->autorelease();
    return value;
}

Dictionary* loadPlistDictionary(const std::string& name, std::string* error)
{
    std::string path = FileUtils::shared().fullPathForFilename(name);
    if (path.empty()) {
        if (error) *error = "not found: " + name;
        return nullptr;
    }
    bool ok = false;
    std::string text = FileUtils::readFileAt(path, &ok);
    if (!ok) {
        if (error) *error = "unreadable: " + path;
        return nullptr;
    }
    // The cast gives null both for a failed parse and for a root of another type. A failed parse
    // has already written its message, so an error string that came in empty and is still empty
    // means the wrong type.
    auto* dict = dynamic_cast<Dictionary*>(parsePlist(text, error));
    if (!dict && error && error->empty()) *error = "root is not a dictionary: " + name;
    return dict;
}

} // namespace engine

/*
 * Writes the version.dat text of a file set and works out the set's next version number.
 * readPreviousVersion reads back the "version" and "files" keys that versionDat writes, so a
 * change to either key must be made on both sides. nextSetVersion compares that old list, then the
 * old bytes, with the new files. No state is kept between calls.
 */
#include "content/core/VersionFile.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>

namespace content {

int32_t contentChecksum(const std::vector<uint8_t>& bytes)
{
    // Unsigned arithmetic wraps like the reader's 32-bit sum without signed overflow.
    uint32_t sum = 0;
    // The cast to int8_t comes before widening, so byte 255 counts as -1: the bytes 255 and 2 sum
    // to 1.
    for (uint8_t b : bytes)
        sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
    return static_cast<int32_t>(sum);
}

std::string versionDat(int version, const std::map<std::string, std::vector<uint8_t>>& files, const SceneFiles* scenes)
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
    w.SetIndent(' ', 4);
    w.StartObject();
    w.Key("version");
    w.Int(version);
    w.Key("files");
    w.StartArray();
    // A std::map is walked in key order, so equal input gives equal text.
    for (auto& [name, bytes] : files)
        w.String(name.c_str());
    w.EndArray();
    w.Key("checksum");
    w.StartObject();
    for (auto& [name, bytes] : files) {
        w.Key(name.c_str());
        w.Int(contentChecksum(bytes));
    }
    w.EndObject();
    w.Key("fileSize");
    w.StartObject();
    for (auto& [name, bytes] : files) {
        w.Key(name.c_str());
        w.Uint64(bytes.size());
    }
    w.EndObject();
    // Without scenes both keys are left out entirely, not written as empty values.
    if (scenes) {
        w.Key("unique");
        w.StartArray();
        for (const std::string& name : scenes->unique)
            w.String(name.c_str());
        w.EndArray();
        w.Key("require");
        w.StartObject();
        for (auto& [scene, names] : scenes->require) {
            w.Key(scene.c_str());
            w.StartArray();
            for (const std::string& name : names)
                w.String(name.c_str());
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

PreviousVersion readPreviousVersion(const std::string& existingText)
{
    PreviousVersion previous;
    rapidjson::Document d;
    d.Parse(existingText.c_str(), existingText.size());
    // The type is tested before the members because rapidjson's HasMember requires an object. A
    // version such as "3" or 3.5 is not an int and leaves version 0.
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("version") || !d["version"].IsInt())
        return previous;
    previous.version = d["version"].GetInt();
    if (d.HasMember("files") && d["files"].IsArray())
        for (auto& f : d["files"].GetArray())
            if (f.IsString())
                previous.files.push_back(f.GetString());
    return previous;
}

int nextSetVersion(const std::map<std::string, std::vector<uint8_t>>& files, const std::optional<std::vector<uint8_t>>& previousVersionDat,
                   const PreviousFile& previousFile)
{
    if (!previousVersionDat)
        return 1;
    PreviousVersion previous = readPreviousVersion(std::string(previousVersionDat->begin(), previousVersionDat->end()));
    // An unreadable version.dat arrives here as version 0 and is treated like a first output.
    if (previous.version < 1)
        return 1;
    std::vector<std::string> before(previous.files);
    // Sorted to match the map's order, so the two lists can be walked in step and the order in the
    // old file does not matter.
    std::sort(before.begin(), before.end());
    bool same = before.size() == files.size();
    auto it = files.begin();
    // The sizes are compared first, which keeps `it` from running past the end. The walk stops at
    // the first difference, so no further old files are read.
    for (size_t i = 0; same && i < before.size(); ++i, ++it) {
        if (before[i] != it->first) {
            same = false;
            break;
        }
        // An old file that cannot be supplied counts as changed: version 4 then becomes 5.
        auto old = previousFile(it->first);
        same = old && *old == it->second;
    }
    return same ? previous.version : previous.version + 1;
}

} // namespace content

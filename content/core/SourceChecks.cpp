/*
 * Checks source texts against the things they refer to, and stops at the first problem with a
 * ContentError that says where it is. checkQuestMap only accepts or throws, while checkAlbum also
 * returns the picture names it came across and parseSounds the entries it read. These three work
 * on text already in memory, which readSource can load from a path. They keep no state between
 * calls, so they can run in any order.
 */
#include "content/core/SourceChecks.h"

#include "content/core/ContentError.h"
#include "content/core/SafeName.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace content {

void checkQuestMap(const std::string& name, const std::string& text, const std::set<std::string>& frames,
                   const std::set<std::string>& scenes)
{
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError() || !d.IsObject())
        throw ContentError("map " + name + " is not a JSON object");
    // All area keys are collected before an area is checked, so a previous area may stand later in
    // the file than the area that names it.
    std::set<std::string> areas;
    for (auto& m : d.GetObject())
        if (std::string(m.name.GetString()) != "eventData")
            areas.insert(m.name.GetString());
    if (areas.empty())
        throw ContentError("map " + name + " has no area (its clear percentage would divide by zero)");
    for (auto& m : d.GetObject()) {
        std::string key = m.name.GetString();
        if (key == "eventData")
            continue;
        std::string where = "map " + name + " area " + key;
        const auto& a = m.value;
        // The order of the tests matters: each member is known to exist before it is indexed,
        // which rapidjson requires.
        if (!a.IsObject() || !a.HasMember("areaId") || !a["areaId"].IsString() || !a.HasMember("type") || !a["type"].IsString() ||
            !a.HasMember("x") || !a["x"].IsNumber() || !a.HasMember("y") || !a["y"].IsNumber())
            throw ContentError(where + ": needs \"areaId\", \"type\", \"x\" and \"y\"");
        // The type is text and becomes part of a file name: type "a" needs story_block_a.png among
        // the frames.
        if (!frames.count(std::string("story_block_") + a["type"].GetString() + ".png"))
            throw ContentError(where + ": no block picture for type \"" + a["type"].GetString() + "\"");
        // An area without a story passes: an eventId that is absent, empty or not a string is not
        // looked up.
        if (a.HasMember("eventId") && a["eventId"].IsString() && a["eventId"].GetStringLength() &&
            !scenes.count(a["eventId"].GetString()))
            throw ContentError(where + ": the story set GDT_script has no scene \"" + a["eventId"].GetString() + "\"");
        // Previous areas are compared with the keys of the map object, not with the "areaId"
        // values.
        if (a.HasMember("previousAreaId"))
            for (auto& p : a["previousAreaId"].GetArray())
                if (!p.IsString() || !areas.count(p.GetString()))
                    throw ContentError(where + ": previous area not in this map");
    }
}

// The result keeps the order of the file, each event's banner followed by its thumbnails, and
// keeps duplicates. An event with picture a.png and the scenes s1 and s2 gives a.png,
// s1_thumbnail.png and s2_thumbnail.png.
std::vector<std::string> checkAlbum(const std::string& text, const std::vector<ScriptSet>& sets)
{
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    if (d.HasParseError() || !d.IsArray())
        throw ContentError("album.json is not a JSON array");
    std::vector<std::string> pictures;
    for (auto& event : d.GetArray()) {
        if (!event.IsObject() || !event.HasMember("image") || !event["image"].IsString() || !event.HasMember("name") ||
            !event.HasMember("eventDate") || !event.HasMember("eventList") || !event["eventList"].IsArray())
            throw ContentError("album.json: an event has \"image\", \"name\", \"eventDate\" and \"eventList\"");
        requireSafeSetFileName(event["image"].GetString(), "album picture");
        pictures.push_back(event["image"].GetString());
        for (auto& story : event["eventList"].GetArray()) {
            // The size is tested before the elements are read. Title and clear key may have any
            // type, and further elements are ignored.
            if (!story.IsArray() || story.Size() < 4 || !story[2].IsString() || !story[3].IsString())
                throw ContentError("album.json: a story is [title, clear key, scene, set]");
            std::string scene = story[2].GetString(), set = story[3].GetString();
            // Both must match in one entry: a scene of the same name in another set does not
            // count.
            bool found = std::any_of(sets.begin(), sets.end(), [&](const ScriptSet& s) { return s.name == set && s.scenes.count(scene); });
            if (!found)
                throw ContentError("album.json: the set \"" + set + "\" has no scene \"" + scene + "\"");
            requireSafeSetFileName(scene + "_thumbnail.png", "album thumbnail");
            pictures.push_back(scene + "_thumbnail.png");
        }
    }
    return pictures;
}

// Binary mode keeps the bytes as they are on disk. An empty file gives an empty string, not an
// error.
std::string readSource(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ContentError("cannot read the source " + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<SoundEntry> parseSounds(const std::string& text, const std::string& sourceName)
{
    std::vector<SoundEntry> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Skipped lines count too, so the number in an error message is the real line of the file.
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string place;
        SoundEntry e;
        // A valid line is "gdt ding chime 660 0.3". The length must be above 0 and at most 30
        // seconds; the kind is taken as it is, and words after the fifth are ignored.
        if (!(words >> place >> e.spec.name >> e.spec.kind >> e.spec.pitch >> e.spec.seconds) || (place != "app" && place != "gdt") ||
            e.spec.seconds <= 0 || e.spec.seconds > 30)
            throw ContentError(sourceName + ":" + std::to_string(number) + ": expected \"app|gdt name kind pitch seconds\"");
        // A gdt sound is assigned to kMainSet and its name must pass the check for set files. An
        // app sound keeps the default set and has its name checked as a relative one.
        if (place == "gdt") {
            e.set = kMainSet;
            requireSafeSetFileName(e.spec.name, "sound");
        }
        else
            requireSafeRelativeName(e.spec.name, "sound");
        out.push_back(e);
    }
    return out;
}

} // namespace content

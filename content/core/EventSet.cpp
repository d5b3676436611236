/*
 * Checks the events file and derives one banner picture per event. Each event needs a usable id, a
 * known type and a quest map of its own; the optional talk lists may show only pictures that are
 * already known. The first violation throws, so a returned list means that the whole file passed.
 */
#include "content/core/EventSet.h"

#include "content/core/ContentError.h"
#include "content/core/SafeName.h"

#include <rapidjson/document.h>

#include <algorithm>

namespace content {

namespace {

// The banner painter places its captions at fixed pixel positions, so a change of size here needs
// matching changes there.
constexpr int kBannerWidth = 820;
constexpr int kBannerHeight = 390;

// A missing member and one that is not a string both read as empty. v must be an object, which the
// caller checks first.
std::string member(const rapidjson::Value& v, const char* key)
{
    auto it = v.FindMember(key);
    return it != v.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

} // namespace

std::vector<PictureEntry> checkEvents(const std::string& text, const std::vector<std::pair<std::string, std::string>>& maps,
                                      const std::set<std::string>& pictures)
{
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("events") || !doc["events"].IsArray())
        throw ContentError("events.json: needs an object with a list \"events\"");
    std::vector<PictureEntry> banners;
    for (const auto& e : doc["events"].GetArray()) {
        if (!e.IsObject())
            throw ContentError("events.json: an event is an object");
        const std::string id = member(e, "id"), type = member(e, "type");
        requireSafeSetFileName(id, "events.json event id");
        if (type != "raid" && type != "ranking")
            throw ContentError("events.json: event " + id + " is neither raid nor ranking");
        // The id ties the parts together: "E1" needs the map story_E1.dat and yields the picture
        // GDT_event_E1.png.
        const std::string map = "story_" + id + ".dat";
        if (std::none_of(maps.begin(), maps.end(), [&](const auto& m) { return m.first == map; }))
            throw ContentError("events.json: event " + id + " has no quest map " + map);
        // An event without a name gets an empty caption. Repeated ids are not merged here; the
        // plan loader keeps the first banner of a name.
        banners.push_back({Placement::SetFile, "", "GDT", "GDT_event_" + id + ".png", kBannerWidth, kBannerHeight,
                           "banner.event." + type, member(e, "name")});
    }
    if (auto talk = doc.FindMember("talk"); talk != doc.MemberEnd()) {
        if (!talk->value.IsObject())
            throw ContentError("events.json: \"talk\" is an object of key → pictures");
        for (const auto& key : talk->value.GetObject()) {
            if (!key.value.IsArray())
                throw ContentError("events.json: talk " + std::string(key.name.GetString()) + " is a list of pictures");
            for (const auto& p : key.value.GetArray())
                if (!p.IsString() || !pictures.count(p.GetString()))
                    throw ContentError("events.json: talk " + std::string(key.name.GetString()) + " shows a picture frames.txt does not draw");
        }
    }
    return banners;
}

} // namespace content

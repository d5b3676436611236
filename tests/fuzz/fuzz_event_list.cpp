// Event, reward and quest arrays as a server may send them: every element of the input's
// "event" array becomes an event record with its rewards, every element of "quest" a quest,
// and the derived file names and bar shares must stay sane.
#include "engine/Array.h"
#include "engine/Ref.h"
#include "records/EventDat.h"
#include "script/util/TKSutil.h"
#include "social/Quest.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    doc.Parse(reinterpret_cast<const char*>(data), size);
    if (doc.HasParseError() || !doc.IsObject()) return 0;
    if (auto it = doc.FindMember("event"); it != doc.MemberEnd() && it->value.IsArray()) {
        engine::RefPtr<engine::Array> entries(TKSutil::json2array(it->value));
        for (size_t i = 0; i < entries->count(); ++i) {
            engine::RefPtr<EventDat> event(EventDat::create(entries->at<engine::Array>(i)));
            const std::string banner = event->bannerFileName();
            // One file of the set folder: the name may not reach into another.
            if (banner.find('/') != std::string::npos || banner.find('\\') != std::string::npos) std::abort();
            for (const auto& reward : event->pointRewards) (void)reward->threshold;
        }
    }
    if (auto it = doc.FindMember("quest"); it != doc.MemberEnd() && it->value.IsArray()) {
        engine::RefPtr<engine::Array> entries(TKSutil::json2array(it->value));
        for (size_t i = 0; i < entries->count(); ++i) {
            engine::RefPtr<Quest> quest(Quest::load(entries->at<engine::Array>(i)));
            const float percent = quest->percent();
            if (!(percent >= 0 && percent <= 100)) std::abort();
        }
    }
    // Records and parsed arrays are autoreleased; without a frame loop nobody else drains them.
    engine::AutoreleasePool::drain();
    return 0;
}

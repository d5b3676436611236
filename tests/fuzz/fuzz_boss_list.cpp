// Boss list replies as a server may send them: every element of the input's "boss" array
// becomes a boss record, which the lists then read (gauge, reward mark, count-down).
#include "battle/BossDat.h"
#include "engine/Array.h"
#include "script/util/TKSutil.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(const engine::Array* entries)
{
    for (size_t i = 0; i < entries->count(); ++i) {
        engine::RefPtr<BossDat> boss(BossDat::create(entries->at<engine::Array>(i)));
        const float percent = boss->hpPercent();
        if (!(percent >= 0 && percent <= 100)) std::abort();
        if (boss->secondsLeft(0) < 0) std::abort();
        (void)boss->raidRewardWaits();
        (void)boss->isFinished();
        if (bossTimerText(boss->secondsLeft(1700000000)).size() < 8) std::abort();
        (void)boss->plateFileName();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rapidjson::Document doc;
    doc.Parse(reinterpret_cast<const char*>(data), size);
    if (doc.HasParseError() || !doc.IsObject()) return 0;
    auto it = doc.FindMember("boss");
    if (it == doc.MemberEnd() || !it->value.IsArray()) return 0;
    engine::RefPtr<engine::Array> entries(TKSutil::json2array(it->value));
    check(entries.get());
    entries = nullptr;
    // The records were made autoreleased, as the game makes them between frames.
    engine::AutoreleasePool::drain();
    return 0;
}

/*
 * Builds the area record a battle takes its missions and difficulty from, and reads those two
 * values back from whichever kind of area object is held. fromMap begins with an empty record and
 * fills it from a JSON map, so each early exit still hands back a usable area. The two static
 * readers tell the area kinds apart by dynamic_cast, so a caller may hold a plain engine::Ref.
 */
#include "battle/BattleArea.h"

#include "battle/StoryBlock.h"

#include "engine/FileUtils.h"
#include "engine/Value.h"
#include "records/GDTUtil.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"

BattleArea* BattleArea::create(const std::string& areaId, std::vector<engine::RefPtr<Mission>> missions)
{
    auto* area = engine::makeAutoreleased<BattleArea>();
    area->areaId = areaId;
    area->missions = std::move(missions);
    return area;
}

BattleArea* BattleArea::fromMap(const std::string& areaId)
{
    BattleArea* area = create(areaId, {});
    const size_t cut = areaId.rfind('_');
    // Without a map part before the last "_" there is no file to look for. "a_b_3" cuts at 3 and
    // leads to "story_a_b.dat".
    if (cut == std::string::npos || cut == 0) return area;
    const std::string path = GDTUtil::path("story_" + areaId.substr(0, cut) + ".dat");
    if (path.empty()) return area;
    bool ok = false;
    const std::string text = engine::FileUtils::readFileAt(path, &ok);
    rapidjson::Document doc;
    if (!ok || !TKSutil::parseJson(text, doc) || !doc.IsObject()) return area;
    for (auto& member : doc.GetObject()) {
        if (!member.value.IsObject()) continue;
        auto id = member.value.FindMember("areaId");
        // A block's own "areaId" string decides; its member name counts only where that string is
        // absent or of another type.
        const bool matches = id != member.value.MemberEnd() && id->value.IsString() ? areaId == id->value.GetString()
                                                                                     : areaId == member.name.GetString();
        if (!matches) continue;
        auto difficult = member.value.FindMember("difficult");
        if (difficult != member.value.MemberEnd() && difficult->value.IsNumber())
            area->difficult = engine::toInt32(difficult->value.GetDouble());
        auto list = member.value.FindMember("mission");
        if (list == member.value.MemberEnd() || !list->value.IsArray()) break;
        engine::RefPtr<engine::Array> entries(TKSutil::json2array(list->value));
        for (size_t i = 0; i < entries->count(); ++i)
            if (auto* entry = entries->at<engine::Array>(i))
                area->missions.push_back(Mission::create(areaId, entry, *GlobalConfig::sharedObject()->clearFlg));
        break;
    }
    return area;
}

std::vector<engine::RefPtr<Mission>>* BattleArea::missionsOf(engine::Ref* area)
{
    // The pointer leads to the area's own vector, so it must not outlive the area.
    if (auto* record = dynamic_cast<BattleArea*>(area)) return &record->missions;
    if (auto* block = dynamic_cast<StoryBlock*>(area)) return &block->missions();
    return nullptr;
}

int BattleArea::difficultyOf(const engine::Ref* area)
{
    if (auto* record = dynamic_cast<const BattleArea*>(area)) return record->difficult;
    if (auto* block = dynamic_cast<const StoryBlock*>(area)) return block->difficult;
    return 0;
}

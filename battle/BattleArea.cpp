#include "battle/BattleArea.h"

#include "engine/FileUtils.h"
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
        const bool matches = id != member.value.MemberEnd() && id->value.IsString() ? areaId == id->value.GetString()
                                                                                     : areaId == member.name.GetString();
        if (!matches) continue;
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

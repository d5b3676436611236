// What a new player of the server's own kit brings into battle: one member of each active skill
// kind, in parties ready to fight, on the sample content.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "ServerFixture.h"
#include "net/envelope/Envelope.h"

namespace servertest {
namespace {

TEST(SkillKit, ANewPlayerCanTryEverySkillKindAndABout) {
    ServerTest env;
    const server::ServerOptions options = sampleOptions(env, false);
    RunningServer server(options);
    auto login = firstLoginAt(server.url("/gdt"));
    ASSERT_TRUE(login["success"].IsTrue()) << envelope::writeCompactJson(login);

    std::map<int, const rapidjson::Value*> byId;
    std::set<std::string> kinds;
    std::set<int> targets;
    std::multiset<int> pointNeeds;
    int boutMembers = 0, withCutIn = 0, withoutCutIn = 0;
    for (const auto& avator : login["avators"].GetArray()) {
        byId[avator[0].GetInt()] = &avator;
        if (avator[1].GetInt() < 16) continue; // the three of the main party
        kinds.insert(avator[16].GetString());
        const int target = avator[20].GetInt();
        targets.insert(target > 0 ? 1 : target);
        pointNeeds.insert(avator[17].GetInt());
        const auto& passive = avator[21];
        if (passive.Size() == 2 && std::string(passive[0].GetString()) == "boutChance" && passive[1].GetInt() == 100) ++boutMembers;
        const bool cutIn = std::filesystem::exists(options.contentDir / "GDT" / (std::string(avator[8].GetString()) + "_skill.png"));
        (cutIn ? withCutIn : withoutCutIn) += 1;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"attack", "heal", "regenerate", "damegeUp", "damegeDown", "criticalUp", "poison",
                                            "goad", "answer", "attributeChange"}));
    EXPECT_EQ(targets, (std::set<int>{-2, -1, 1})) << "the user or one, the whole side, and attribute bits";
    // A few right answers fill every skill but one, which stops one point short at 7 of 8.
    EXPECT_EQ(pointNeeds.count(8), 1u);
    EXPECT_EQ(pointNeeds.count(2) + pointNeeds.count(3), pointNeeds.size() - 1);
    EXPECT_EQ(boutMembers, 1);
    EXPECT_GT(withCutIn, 0);
    EXPECT_GT(withoutCutIn, 0);

    // The main party stays the old three; parties 1 and 2 are skill members, full.
    const auto& party = login["party"];
    EXPECT_EQ(login["mainParty"].GetInt(), 0);
    std::set<int> seen;
    for (rapidjson::SizeType p = 0; p < 3; ++p) {
        for (rapidjson::SizeType slot = 0; slot < 4; ++slot) {
            const int id = party[p][slot].GetInt();
            if (p == 0 && slot == 3) {
                EXPECT_EQ(id, 0);
                continue;
            }
            ASSERT_TRUE(byId.count(id)) << "party " << p << " slot " << slot;
            EXPECT_EQ((*byId[id])[1].GetInt() >= 16, p > 0) << "party " << p << " slot " << slot;
            EXPECT_TRUE(seen.insert(id).second);
        }
    }
}

} // namespace
} // namespace servertest

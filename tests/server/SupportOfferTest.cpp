// The support list marks a sample player whom the player has asked for friendship already,
// for that player only, so a battle won with that member does not offer to ask again.
#include <gtest/gtest.h>

#include <map>

#include "ServerFixture.h"

namespace servertest {
namespace {

class SupportOffer : public CommandTest {
protected:
    void SetUp() override { server = std::make_unique<RunningServer>(sampleOptions(env)); }

    // Member number → the friend flag (element 2) of the "extraMember" list.
    std::map<int, int> marks(const std::string& userId) const {
        std::map<int, int> flags;
        auto reply = command("extraMember", userId);
        EXPECT_TRUE(reply["success"].IsTrue());
        for (const auto& member : reply["member"].GetArray()) flags[member[6].GetInt()] = member[2].GetInt();
        return flags;
    }
};

TEST_P(SupportOffer, AnAskedSampleMemberIsMarkedForTheAskerOnly) {
    const std::string asker = newAccount(), other = newAccount();
    const std::map<int, int> before = marks(asker);
    ASSERT_GE(before.size(), 2u);
    for (const auto& [member, flag] : before) EXPECT_EQ(flag, 0) << member;
    const int asked = before.begin()->first;
    ASSERT_TRUE(command("friendMaster", asker, {{"status", quoted("friendRequest")}, {"memberId", std::to_string(asked)}})["success"].IsTrue());
    for (const auto& [member, flag] : marks(asker)) EXPECT_EQ(flag != 0, member == asked) << member;
    for (const auto& [member, flag] : marks(other)) EXPECT_EQ(flag, 0) << member;
}

INSTANTIATE_TEST_SUITE_P(Stores, SupportOffer, ::testing::ValuesIn(kEveryStore), storeName);

} // namespace
} // namespace servertest

#include "RecordsFixture.h"

#include "records/Accessory.h"
#include "records/AvatorSkin.h"

#include <gtest/gtest.h>

namespace {

// Skins and accessories arrive as arrays from the server: short or mistyped ones read with
// defaults, and only a real kind or group makes them fit a character.
TEST(DressRecords, ChecksReadsAndFitting)
{
    struct SkinCase {
        const char* json;
        int userSkinId;
        const char* skinName;
        bool fitsKind1;
    } skins[] = {
        {R"([1, 7, "冬の装い", "winter", ""])", 7, "winter", true},
        {R"([1.9, 7.9, "冬の装い", "winter"])", 7, "winter", true}, // numbers truncate
        {R"([1, 2])", 2, "", true},
        {R"(["1", 2, "名前", "winter", ""])", 2, "winter", false}, // a kind as text is no kind
        {R"([])", 0, "", false},
        {R"([2, 3, 4, 5, 6])", 3, "", false},
    };
    for (const SkinCase& c : skins) {
        SCOPED_TRACE(c.json);
        AvatorSkin* skin = AvatorSkin::load(parseArray(c.json));
        EXPECT_EQ(skin->userSkinId, c.userSkinId);
        EXPECT_EQ(skin->skinName, c.skinName);
        EXPECT_EQ(skin->fits(1), c.fitsKind1);
    }
    AvatorSkin* plain = AvatorSkin::createDefault(4);
    EXPECT_TRUE(plain->fits(4));
    EXPECT_EQ(plain->userSkinId, -1);
    EXPECT_EQ(plain->displayName, "標準");
    EXPECT_EQ(plain->skinName, "normal");

    struct AccessoryCase {
        const char* json;
        int userAccessoryId;
        bool fitsRibbon;
    } accessories[] = {
        {R"([0, 4, "赤いリボン", "acc_ribbon_001", "ribbon", 0])", 4, true},
        {R"([0, 4, "赤いリボン", "acc_ribbon_001", 7, 0])", 4, false}, // a group as a number
        {R"([0, 4, "赤いリボン"])", 4, false},
        {R"([0, 4, "赤いリボン", "acc_ribbon_001", "Ribbon"])", 4, false}, // exact text only
    };
    for (const AccessoryCase& c : accessories) {
        SCOPED_TRACE(c.json);
        Accessory* accessory = Accessory::load(parseArray(c.json));
        EXPECT_EQ(accessory->userAccessoryId, c.userAccessoryId);
        EXPECT_EQ(accessory->fits("ribbon"), c.fitsRibbon);
    }
    // Nobody's empty group is matched by an accessory without one.
    EXPECT_FALSE(Accessory::load(parseArray(R"([0, 4, "x", "y", "", 0])"))->fits(""));
    Accessory* none = Accessory::createDefault();
    EXPECT_TRUE(none->isNone());
    EXPECT_EQ(none->displayName, "なし");
}

} // namespace

/*
 * Checks which pictures a Medal puts together for a character or a weapon, and where they sit. The
 * helpers build a character from a server-style array, with or without a nested weapon, and index
 * a medal's children by file name. The tests then look up the frame, portrait, weapon, overlay and
 * attribute icon by name. The frames are registered by name on an empty texture, while the
 * thumbnails are looked up under names taken from the records.
 */
#include "tests/records/RecordsFixture.h"

#include "records/Avator.h"
#include "widgets/Medal.h"

namespace {

class MedalTest : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        // Registered after the base SetUp; the base TearDown empties the shared frame cache again.
        addFrames({"GDT_select_1.png", "GDT_select_3.png", "GDT_select_5.png", "GDT_select_5_over.png", "attribute_1.png",
                   "attribute_3.png", "attribute_2.png"});
    }

    Avator* character(int rarity, bool withWeapon)
    {
        // The weapon is nested inside the character's array and carries attribute 2; an empty
        // array in its place means unarmed.
        const std::string weapon = withWeapon ? R"([50, 101, 0, 1, 0, 0, 0, 3, "wp_sword_001", "", 0, 0, "", "", 0, 0, 0, 0, 2, [], [], "", 0])" : "[]";
        return Avator::load(parseArray("[8, 1, 0, 1, 0, 0, 0, " + std::to_string(rarity) +
                                       R"(, "sd_pellunor_001", "", "", 1, 0, 0, "", 1, "", 0, 0, 0, 0, [], )" + weapon +
                                       R"(, "normal", "", [], 0])"));
    }

    // Child pictures by name, with where they sit.
    static std::map<std::string, engine::Node*> parts(engine::Node* medal)
    {
        std::map<std::string, engine::Node*> found;
        for (engine::Node* child : medal->children()) {
            std::string name = child->displayedImageName();
            // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
            // is kept.
            name = name.substr(name.find_last_of('/') + 1);
            // Two children showing the same picture collapse into one entry, so the map's size
            // counts distinct names, not children.
            found[name] = child;
        }
        return found;
    }
};

} // namespace

TEST_F(MedalTest, CharacterMedals)
{
    Medal* plain = Medal::createWithAvator(character(0, false), true, true);
    EXPECT_EQ(plain->displayedImageName(), "GDT_select_1.png"); // rarity 0 draws as 1
    EXPECT_EQ(plain->id(), 8);
    auto p = parts(plain);
    ASSERT_TRUE(p.count("sd_pellunor_001_thumbnail.png"));
    EXPECT_EQ(p["sd_pellunor_001_thumbnail.png"]->position(), engine::Vec2(129, 129));
    EXPECT_EQ(p["sd_pellunor_001_thumbnail.png"]->tag(), Medal::kPictureTag);
    EXPECT_EQ(p.size(), 2u); // picture and attribute icon only
    ASSERT_TRUE(p.count("attribute_1.png"));
    EXPECT_EQ(p["attribute_1.png"]->position(), engine::Vec2(36, 221.5f));

    Medal* armed = Medal::createWithAvator(character(5, true), true, true);
    EXPECT_EQ(armed->displayedImageName(), "GDT_select_5.png");
    auto a = parts(armed);
    // An unarmed portrait sits at the centre, x 129. With a weapon it moves left to 100 to make
    // room for the weapon at 190, drawn at 0.8 scale.
    EXPECT_EQ(a["sd_pellunor_001_thumbnail.png"]->position(), engine::Vec2(100, 129));
    ASSERT_TRUE(a.count("wp_sword_001_thumbnail.png"));
    EXPECT_EQ(a["wp_sword_001_thumbnail.png"]->position(), engine::Vec2(190, 129));
    EXPECT_FLOAT_EQ(a["wp_sword_001_thumbnail.png"]->scale(), 0.8f);
    ASSERT_TRUE(a.count("GDT_select_5_over.png"));
    EXPECT_EQ(a["GDT_select_5_over.png"]->position(), engine::Vec2(129, 129));
    EXPECT_TRUE(a.count("attribute_3.png")); // with the weapon's attribute
    // With the first flag on, the character's attribute 1 and the weapon's 2 combine into icon 3;
    // with it off, the icon shows the character's own 1.
    EXPECT_TRUE(parts(Medal::createWithAvator(character(5, true), false, true)).count("attribute_1.png"));

    // Made without its picture, then completed once.
    Medal* later = Medal::createWithAvator(character(3, true), true, false);
    EXPECT_FALSE(later->childByTag(Medal::kPictureTag));
    later->loadAvatorImage();
    later->loadAvatorImage();
    EXPECT_TRUE(later->childByTag(Medal::kPictureTag));
    // The second loadAvatorImage call must add nothing, or the count would go past 3.
    EXPECT_EQ(later->childCount(), 3u);
    EXPECT_EQ(Medal::createWithAvator(nullptr, true, true), nullptr);
}

TEST_F(MedalTest, WeaponMedals)
{
    Weapon* w = Weapon::load(parseArray(R"([50, 101, 0, 1, 0, 0, 0, 5, "wp_sword_001", "", 0, 0, "", "", 0, 0, 0, 0, 2, [], [], "", 0])"));
    Medal* medal = Medal::createWithWeapon(w);
    EXPECT_EQ(medal->id(), 50);
    EXPECT_EQ(medal->displayedImageName(), "GDT_select_5.png");
    auto p = parts(medal);
    EXPECT_EQ(p["wp_sword_001_thumbnail.png"]->position(), engine::Vec2(129, 129));
    EXPECT_TRUE(p.count("GDT_select_5_over.png"));
    EXPECT_TRUE(p.count("attribute_2.png"));

    // A rarity of 9 takes the frame of 5, but the overlay does not follow that clamping, so the
    // medal has the top frame without its overlay.
    w->rarity = 9;
    EXPECT_EQ(Medal::createWithWeapon(w)->displayedImageName(), "GDT_select_5.png");
    EXPECT_FALSE(parts(Medal::createWithWeapon(w)).count("GDT_select_5_over.png"));
}

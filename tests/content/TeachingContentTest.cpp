// The sample pictures every new player meets carry meaning: tutorial pages explain, the
// currency bar marks its three counts.
#include "GeneratedContent.h"

#include "content/core/FramePainter.h"
#include "content/core/TextPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

const content::PictureEntry* picture(const std::string& name)
{
    for (const auto& p : GeneratedContent::shared().plan.manifest().pictures)
        if (p.name == name)
            return &p;
    return nullptr;
}

content::TextPainter& painter()
{
    static content::TextPainter text(GDT_CONTENT_FONT);
    return text;
}

int saturation(content::Rgba c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

} // namespace

// Every page the tutorial window can show is a heading and a few lines of Japanese drawn on
// the page; none shows the key or file name it comes from.
TEST(TeachingContent, EveryTutorialPageExplainsInJapanese)
{
    const char* const pages[] = {
        "start_1", "start_2", "firstPresentGet_1", "firstGacha_1", "firstGacha_2", "firstGacha_3", "gachaGet_1",
        "partyFormation_1", "partyFormation_2", "partyFavo_1", "partyFavo_2", "partyFavo_3", "partySelected_1",
        "storySelect_1", "firstStory_1", "firstBattleMap_1", "storyLock_1", "storyLock_2", "mission_1", "battleParty",
        "battleHelp", "firstBattle_1", "firstBattle_2", "firstBattle_3", "skillMax_1", "ringGet_1", "ringTraining_1",
        "firstTraining_1", "trainingAwake_1", "trainingAwake_2", "trainingAwake_3", "trainingAwake_4", "overlimit_1",
        "overlimit_2", "overlimit_3", "toWeapon_1", "toWeapon_2", "weaponGacha_1", "weaponEquipment_1", "firstWeapon_1",
        "firstWeapon_2", "weaponAwake_1", "weaponAwake_2", "weaponAwake_3", "organization_1", "organization_2",
        "accessoryGet_1", "accessoryGet_2", "accessoryGet_3", "accessoryEquipment", "skinGet_1", "skinGet_2", "skinGet_3",
        "skinEquipment", "eventraid_1", "eventraid_boss_1", "eventraid_boss_2", "eventraid_boss_3", "eventraid_point_1",
        "eventraid_point_2", "eventraid_point_3", "eventraid_point_4", "eventraid_coin_1", "eventraid_coin_2",
        "eventraid_coin_3", "eventraid_coin_4", "eventraid_help_1", "eventraid_help_2", "eventraid_friendhelp",
        "eventraid_trap", "eventranking_1", "eventranking_2", "album_1", "album_2", "album_3", "eventranking_boss_1",
        "eventranking_boss_2", "eventranking_boss_3", "eventranking_point_1", "eventranking_point_2",
        "eventranking_point_3", "eventranking_point_4", "eventranking_coin_1", "eventranking_coin_2",
        "eventranking_coin_3", "eventranking_coin_4", "eventranking_stamina_1", "eventranking_stamina_2"};
    for (const std::string page : pages) {
        SCOPED_TRACE(page);
        const content::PictureEntry* p = picture("tutorial_" + page + ".png");
        ASSERT_TRUE(p);
        const std::string& text = p->caption;
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_GE(lines, 2u) << "a heading and at least two lines";
        EXPECT_LE(lines, 4u) << "a few short lines";
        EXPECT_EQ(text.find('_'), std::string::npos) << text;
        EXPECT_EQ(text.find(page.substr(0, page.find('_'))), std::string::npos) << text;
        const size_t ascii = static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
        EXPECT_LE(ascii, 4u) << "Japanese text: " << text;

        // Legible: dark ink in the body of the page, below the heading band.
        content::Canvas drawn = content::paintPicture(painter(), p->name, p->width, p->height, p->style, p->caption);
        int ink = 0;
        for (int y = p->height * 3 / 10; y < p->height * 9 / 10; ++y)
            for (int x = 0; x < p->width; ++x) {
                content::Rgba c = drawn.at(x, y);
                ink += c.a > 200 && c.r < 120 && c.g < 100;
            }
        EXPECT_GT(ink, p->width * p->height / 100) << "too little text on the page";
    }
}

// The currency bar sits centred at x 205 with the counts right-aligned at x 120, 260 and 400,
// 12 units a digit: a seven-digit count fits inside the bar, and left of each count's widest
// extent stands its icon, with nothing coloured under the digits.
TEST(TeachingContent, CurrencyBarHasAnIconBesideEachCountAndRoomForSevenDigits)
{
    const content::PictureEntry* bar = picture("GDT_top_base.png");
    const content::PictureEntry* digit = picture("point_9.png");
    ASSERT_TRUE(bar && digit);
    const float barLeft = 205 - bar->width / 2.0f, barRight = 205 + bar->width / 2.0f;
    content::Canvas drawn = content::paintPicture(painter(), bar->name, bar->width, bar->height, bar->style, bar->caption);
    float previousEnd = barLeft;
    for (float rightDigit : {120.0f, 260.0f, 400.0f}) {
        SCOPED_TRACE(rightDigit);
        const float start = rightDigit - 6 * 12 - digit->width / 2.0f, end = rightDigit + digit->width / 2.0f;
        EXPECT_GE(start, barLeft);
        EXPECT_LE(end, barRight);
        auto colouredColumns = [&](float from, float to) {
            int columns = 0;
            for (int x = std::max(0, int(from - barLeft)); x < std::min(bar->width, int(to - barLeft)); ++x) {
                bool coloured = false;
                for (int y = 0; y < bar->height; ++y)
                    coloured = coloured || (drawn.at(x, y).a > 200 && saturation(drawn.at(x, y)) > 90);
                columns += coloured;
            }
            return columns;
        };
        EXPECT_GE(colouredColumns(previousEnd, start), 12) << "an icon left of the count";
        EXPECT_EQ(colouredColumns(start, end), 0) << "nothing under the digits";
        previousEnd = end;
    }
}

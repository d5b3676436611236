// Sample pictures show what they stand for: each weapon its own kind, places as places with no
// caption written over them, the weapon rows the names of the numbers the page draws on them.
#include "GeneratedContent.h"

#include "content/core/FramePainter.h"
#include "content/core/TextPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

content::TextPainter& painter()
{
    static content::TextPainter text(GDT_CONTENT_FONT);
    return text;
}

content::Canvas paint(const content::PictureEntry& p, const std::string& caption)
{
    return content::paintPicture(painter(), p.name, p.width, p.height, p.style, caption);
}

// Mean difference per channel, 0 to 255.
double difference(const content::Canvas& a, const content::Canvas& b, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0) x1 = a.width();
    if (y1 < 0) y1 = a.height();
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const content::Rgba p = a.at(x, y), q = b.at(x, y);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) + std::abs(p.a - q.a);
        }
    return sum / (4.0 * (x1 - x0) * (y1 - y0));
}

std::vector<content::PictureEntry> allPictures()
{
    const auto& plan = GeneratedContent::shared().plan;
    std::vector<content::PictureEntry> pictures = plan.manifest().pictures;
    for (const auto& set : plan.scriptSets())
        pictures.insert(pictures.end(), set.pictures.begin(), set.pictures.end());
    return pictures;
}

} // namespace

// Every backdrop, the story scenes' included, paints the same whatever caption its source line
// carries: the stage shows it whole, and a word on it would be read as part of the scene.
TEST(PictureMeaning, BackgroundsCarryNoText)
{
    int backgrounds = 0;
    for (const auto& p : allPictures()) {
        if (p.style != "bg") continue;
        SCOPED_TRACE(p.name);
        ++backgrounds;
        EXPECT_EQ(difference(paint(p, ""), paint(p, "城")), 0.0);
    }
    EXPECT_GE(backgrounds, 10);
}

// The story's places look like different places, not one backdrop in three colours.
TEST(PictureMeaning, StoryPlacesDifferFromEachOther)
{
    std::map<std::string, content::Canvas> places;
    for (const auto& p : allPictures())
        for (const char* place : {"bg_room.png", "bg_field.png", "bg_castle.png", "bg_town.png", "bg_night.png"})
            if (p.name == place) places.emplace(p.name, paint(p, ""));
    ASSERT_EQ(places.size(), 5u);
    for (auto a = places.begin(); a != places.end(); ++a)
        for (auto b = std::next(a); b != places.end(); ++b) {
            if (a->second.width() != b->second.width()) continue;
            EXPECT_GT(difference(a->second, b->second), 25.0) << a->first << " and " << b->first;
        }
}

// Each sample weapon's thumbnail shows its kind: two kinds share little of their outline, and
// each figure fills enough of the square to be made out at the weapon row's 63-unit medal.
TEST(PictureMeaning, WeaponThumbnailsShowTheirKind)
{
    std::map<std::string, std::vector<bool>> shapes; // by kind ("wp_bow_001" -> "bow")
    for (const auto& p : allPictures()) {
        const std::string suffix = "_thumbnail.png";
        if (p.style != "weapon" || p.name.size() <= suffix.size() || p.name.compare(p.name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const size_t from = p.name.find('_') + 1;
        const std::string kind = p.name.substr(from, p.name.find('_', from) - from);
        if (shapes.count(kind)) continue;
        const content::Canvas drawn = paint(p, "");
        std::vector<bool> shape;
        size_t filled = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                shape.push_back(drawn.at(x, y).a > 128);
                filled += shape.back();
            }
        EXPECT_GT(filled, shape.size() / 12) << kind << " is too thin to read";
        shapes.emplace(kind, shape);
    }
    for (const char* kind : {"sword", "bow", "staff", "axe", "book"})
        EXPECT_TRUE(shapes.count(kind)) << "no sample " << kind;
    for (auto a = shapes.begin(); a != shapes.end(); ++a)
        for (auto b = std::next(a); b != shapes.end(); ++b) {
            size_t both = 0, either = 0;
            for (size_t i = 0; i < a->second.size(); ++i) {
                both += a->second[i] && b->second[i];
                either += a->second[i] || b->second[i];
            }
            EXPECT_LT(static_cast<double>(both) / either, 0.5) << a->first << " looks like " << b->first;
        }
}

// Status panels name the numbers the pages draw on them: "Lv", "HP" and "攻撃" stand left of
// the digits, and nothing of them reaches under the digits (or a weapon row's gain signs). A
// weapon row's digits end at x 280 on rows 150, 113 and 50 from the bottom, right of the medal
// (x 166); a party slot's status panel has them at x 170 on rows 86, 53 and 19.
TEST(PictureMeaning, StatusPanelsLabelTheirNumbers)
{
    struct Case {
        const char* picture;
        int labelFrom, labelTo, digitFrom, digitTo;
        int rows[3];
    } const cases[] = {
        {"weapon_base.png", 168, 240, 244, 300, {150, 113, 50}},
        {"weapon_base_selected.png", 168, 240, 244, 300, {150, 113, 50}},
        {"party_status.png", 10, 80, 120, 190, {86, 53, 19}},
    };
    const auto pictures = allPictures();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        auto p = std::find_if(pictures.begin(), pictures.end(), [&](const auto& e) { return e.name == k.picture; });
        ASSERT_NE(p, pictures.end());
        content::PictureEntry plain = *p;
        plain.name = "plain_panel.png";
        const content::Canvas row = paint(*p, ""), panel = paint(plain, "");
        for (int fromBottom : k.rows) {
            SCOPED_TRACE(fromBottom);
            const int y = p->height - fromBottom;
            EXPECT_GT(difference(row, panel, k.labelFrom, y - 10, k.labelTo, y + 10), 2.0) << "no label left of the number";
            EXPECT_EQ(difference(row, panel, k.digitFrom, std::max(0, y - 10), k.digitTo, std::min(p->height, y + 10)), 0.0)
                << "something under the digits";
        }
        if (std::string(k.picture).rfind("weapon", 0) != 0) continue;
        for (int signFromBottom : {85, 22}) {
            const int y = p->height - signFromBottom;
            EXPECT_EQ(difference(row, panel, 190, y - 14, 300, y + 14), 0.0) << "something under the gain at " << signFromBottom;
        }
    }
}

// Pictures the game draws a count or a plate on keep their own caption out of that place: the
// lottery's cost plate (digits right-aligned 35 units from its right edge), the weapon page's
// skin and accessory buttons (count 20 units from the right edge), the picker's display button
// (its status plate over x 105 to 195).
TEST(PictureMeaning, CaptionsLeaveRoomForWhatTheGameDraws)
{
    struct Case {
        const char* picture;
        int fromRight; // the area kept clear: from this many units left of the right edge...
        int toRight;   // ...to this many
    } const cases[] = {
        {"gacha_key.png", 58, 24},
        {"weapon_skin.png", 34, 6},
        {"weapon_accessory.png", 34, 6},
        {"GDT_status.png", 115, 25},
    };
    const auto pictures = allPictures();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.picture);
        auto p = std::find_if(pictures.begin(), pictures.end(), [&](const auto& e) { return e.name == k.picture; });
        ASSERT_NE(p, pictures.end());
        ASSERT_FALSE(p->caption.empty());
        const content::Canvas captioned = paint(*p, p->caption), bare = paint(*p, "");
        EXPECT_GT(difference(captioned, bare), 0.0) << "the caption shows";
        EXPECT_EQ(difference(captioned, bare, p->width - k.fromRight, 0, p->width - k.toRight, p->height), 0.0);
    }
}

/*
 * Checks the generated texture atlases and the packer that lays them out. Two tests walk the
 * catalog's atlases, read each property list with pugixml and compare its frame rectangles with
 * the size taken from the PNG header: one looks for frames outside the texture or overlapping, the
 * other for wasted area. The test between them packs two plain canvases directly and looks at the
 * resulting pixels.
 */
#include "GeneratedContent.h"

#include "content/core/AtlasPacker.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Stays 0 x 0 when the bytes are no PNG, which no size entry of a real atlas matches.
struct PngSize {
    int width = 0, height = 0;
};

PngSize pngSize(const std::vector<uint8_t>& png)
{
    // The header needs 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk type, then width
    // and height of 4 each.
    if (png.size() < 24 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G')
        return {};
    // PNG numbers are big-endian: the bytes 0, 0, 8, 0 give 8 << 8 = 2048.
    auto be = [&](size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    return {be(16), be(20)};
}

// The value element that follows <key>name</key> in a property-list dict.
pugi::xml_node valueOf(pugi::xml_node dict, const char* name)
{
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key"))
        if (std::string(key.text().get()) == name)
            return key.next_sibling();
    // An empty pugixml node can be queried further and yields empty text or 0, so a missing key
    // fails the caller's expectation instead of crashing.
    return {};
}

} // namespace

// Every atlas is a well-formed property list whose frames lie inside its texture and do not overlap.
TEST(Atlas, FramesLieInsideTheirTextureWithoutOverlap)
{
    const GeneratedContent& g = GeneratedContent::shared();
    content::ContentCatalog catalog = g.plan.catalog();
    ASSERT_GE(catalog.atlasFrames.size(), 15u);
    int checkedFrames = 0;
    for (auto& [atlas, names] : catalog.atlasFrames) {
        std::string plist = g.text("app/" + atlas + ".plist");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(plist.c_str())) << atlas;
        pugi::xml_node root = doc.child("plist").child("dict");
        pugi::xml_node meta = valueOf(root, "metadata");
        EXPECT_EQ(valueOf(meta, "format").text().as_int(), 3) << atlas;
        std::string texture = valueOf(meta, "textureFileName").text().get();
        EXPECT_EQ(texture, atlas + ".png");
        PngSize size = pngSize(g.files.at("app/" + texture));
        EXPECT_EQ(valueOf(meta, "size").text().get(), "{" + std::to_string(size.width) + "," + std::to_string(size.height) + "}");

        std::set<std::string> listed;
        struct Box {
            int x, y, w, h;
        };
        std::vector<Box> boxes;
        pugi::xml_node frames = valueOf(root, "frames");
        for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
            pugi::xml_node f = key.next_sibling("dict");
            Box b{};
            ASSERT_EQ(std::sscanf(valueOf(f, "frame").text().get(), "{{%d,%d},{%d,%d}}", &b.x, &b.y, &b.w, &b.h), 4) << key.text().get();
            EXPECT_EQ(std::string(valueOf(f, "rotated").name()), "false");
            // The source size equals the frame size, so frames are stored untrimmed.
            EXPECT_EQ(valueOf(f, "sourceSize").text().get(), "{" + std::to_string(b.w) + "," + std::to_string(b.h) + "}");
            EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= size.width && b.y + b.h <= size.height) << key.text().get();
            // Edges are half-open: a frame at x 0 of width 10 and one at x 10 only touch, since 10
            // < 10 is false. Each frame is compared with those read before it, which covers every
            // pair once.
            for (const Box& o : boxes)
                EXPECT_FALSE(b.x < o.x + o.w && o.x < b.x + b.w && b.y < o.y + o.h && o.y < b.y + b.h) << key.text().get() << " overlaps";
            boxes.push_back(b);
            listed.insert(key.text().get());
            ++checkedFrames;
        }
        EXPECT_EQ(listed, std::set<std::string>(names.begin(), names.end())) << atlas;
    }
    // Keeps the test from passing on property lists that hold hardly any frames.
    EXPECT_GT(checkedFrames, 300);
    // The battle's drop layer batches one texture, so its two icons must share it.
    const auto& battle = catalog.atlasFrames.at("battle_images");
    for (const char* icon : {"battle_ring.png", "battle_coin.png"})
        EXPECT_NE(std::find(battle.begin(), battle.end(), icon), battle.end()) << icon;
}

// Packing copies each frame's pixels to its rectangle.
TEST(Atlas, PackerCopiesPixelsToTheFrameRectangle)
{
    // One wide and one tall canvas, so swapped width and height would show. They are passed by
    // pointer and must outlive the packing call.
    content::Canvas red(30, 10), blue(5, 40);
    red.clear({255, 0, 0, 255});
    blue.clear({0, 0, 255, 255});
    content::PackedAtlas atlas = content::packAtlas({{"red", &red}, {"blue", &blue}});
    ASSERT_EQ(atlas.frames.size(), 2u);
    for (auto& f : atlas.frames) {
        content::Rgba expected = f.name == "red" ? content::Rgba{255, 0, 0, 255} : content::Rgba{0, 0, 255, 255};
        // The first and last pixel of each frame are sampled; for the 30 x 10 canvas these lie 29
        // columns and 9 rows apart.
        for (auto [x, y] : {std::pair{f.x, f.y}, std::pair{f.x + f.width - 1, f.y + f.height - 1}}) {
            content::Rgba c = atlas.texture.at(x, y);
            EXPECT_TRUE(c.r == expected.r && c.b == expected.b && c.a == 255) << f.name;
        }
        // The gap around a frame stays empty, so linear filtering cannot bleed neighbours in.
        EXPECT_EQ(atlas.texture.at(f.x - 1, f.y).a, 0) << f.name;
    }
}

// Atlases are packed tightly, since decoding and uploading them is most of the cold start:
// the texture is little larger than its frames with their gaps, and within every GL
// profile's limits.
TEST(Atlas, TexturesAreLittleLargerThanTheirFrames)
{
    const GeneratedContent& g = GeneratedContent::shared();
    for (auto& [atlas, names] : g.plan.catalog().atlasFrames) {
        if (names.empty())
            continue;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(g.text("app/" + atlas + ".plist").c_str())) << atlas;
        pugi::xml_node frames = valueOf(doc.child("plist").child("dict"), "frames");
        long long framesArea = 0;
        for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
            int x = 0, y = 0, w = 0, h = 0;
            std::sscanf(valueOf(key.next_sibling("dict"), "frame").text().get(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h);
            // Adds one pixel of gap on every side: a 30 x 10 frame counts as 32 x 12 = 384.
            framesArea += static_cast<long long>(w + 2) * (h + 2);
        }
        const PngSize size = pngSize(g.files.at("app/" + atlas + ".png"));
        EXPECT_LE(size.width, 2048) << atlas;
        EXPECT_LE(size.height, 4096) << atlas;
        // A quarter of slack plus a fixed 4096 pixels, which lets small atlases pass. Frames of 30
        // x 10 and 5 x 40 count 384 + 294 = 678, so their texture could have up to 847 + 4096 =
        // 4943 pixels.
        EXPECT_LE(static_cast<long long>(size.width) * size.height, framesArea * 5 / 4 + 64 * 64)
            << atlas << " is " << size.width << " x " << size.height;
    }
}

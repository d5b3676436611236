/*
 * Feeds text straight to the skeleton and atlas parsers and inspects the data they return, with no
 * textures or renderer. Input that is unusable as a whole gives null and a reason, while a bad
 * mesh, draw-order key or timeline is left out of a result that still loads. Later tests use the
 * loaded data to sample curves over time and to build a Skeleton whose world transforms are
 * checked. Bones, slots and pages refer to one another by index, so many expected numbers are
 * positions in the file's lists.
 */
#include "tests/engine/spine/SpineFixture.h"

#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine::spine;

TEST(SkeletonJson, ReadsTheFixture)
{
    std::string error;
    auto data = loadSkeletonJson(spine_fixture::kSkeletonJson, &error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->version, "3.8.99");
    ASSERT_EQ(data->bones.size(), 3u);
    EXPECT_EQ(data->bones[2].parent, 1);
    ASSERT_EQ(data->slots.size(), 2u);
    EXPECT_EQ(data->slots[1].attachment, "weapon");
    EXPECT_EQ(data->skins.front().name, "default");
    ASSERT_TRUE(data->findSkin("red"));
    // Skins are searched by slot index and attachment name. The attachment is still called "body"
    // in this skin, but its path leads to another atlas region.
    EXPECT_EQ(data->findSkin("red")->find(0, "body")->path, "body_red");
    EXPECT_FLOAT_EQ(data->findAnimation("idle")->duration, 1.0f);
    const Animation* attack = data->findAnimation("attack");
    ASSERT_TRUE(attack);
    ASSERT_EQ(attack->events.size(), 1u);
    EXPECT_EQ(attack->events[0].event.name, "hit");
    EXPECT_EQ(attack->events[0].event.intValue, 7); // the event's default
    // The draw-order key moves the body one place up: weapon, then body.
    EXPECT_EQ(data->findAnimation("fade")->drawOrder.orders[0], (std::vector<int>{1, 0}));
}

TEST(SkeletonJson, ScaleAppliesToLengthsAndPositions)
{
    // The error pointer may be null when the caller doesn't want the reason. At scale 0.5 a length
    // of 20 in the file becomes 10.
    auto data = loadSkeletonJson(spine_fixture::kSkeletonJson, nullptr, 0.5f);
    ASSERT_TRUE(data);
    EXPECT_FLOAT_EQ(data->bones[1].y, 10);
    EXPECT_FLOAT_EQ(data->skins[0].find(1, "weapon")->width, 10);
    EXPECT_FLOAT_EQ(data->findAnimation("walk")->bones[0].keys.values[1][0], 5);
}

// Broken or hostile files are refused with a reason; questionable parts are dropped.
TEST(SkeletonJson, RefusesBrokenFiles)
{
    // "[1, 2]" is valid JSON but is refused because the root must be an object. An empty bone list
    // counts as no bones, and a reference to a bone that isn't there refuses the whole file.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"not json", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {R"({"slots": []})", "no bones"},
        {R"({"bones": []})", "no bones"},
        {R"({"bones": [{"name": "a", "parent": "missing"}]})", "unknown parent"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})", "unknown bone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Fresh for each case, so a reason left by the previous one can't satisfy the match.
        std::string error;
        EXPECT_FALSE(loadSkeletonJson(c.json, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The root is an array and would be refused anyway; what matters is that a million nested
    // levels don't exhaust the stack.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    EXPECT_FALSE(loadSkeletonJson(deep));

    // The slot's own attachment "m" is one of the bad meshes, and the file must load without it. A
    // vertices list that differs in length from uvs is weighted: for each vertex a bone count,
    // then bone, x, y and weight for each bone.
    auto data = loadSkeletonJson(R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": [{"name": "default", "attachments": {"s": {
          "m": {"type": "mesh", "uvs": [0,0, 1,0, 0,1], "triangles": [0, 1, 3], "vertices": [0,0, 1,0, 0,1]},
          "ok": {"type": "mesh", "uvs": [0,0, 1,0, 0,1], "triangles": [0, 1, 2], "vertices": [0,0, 1,0, 0,1]},
          "heavy": {"type": "mesh", "uvs": [0,0], "triangles": [], "vertices": [1, 5, 0, 0, 1]},
          "wraps": {"type": "mesh", "uvs": [0,0], "triangles": [], "vertices": [4611686018427387904, 0, 0, 0, 1, 0, 0, 0]},
          "huge": {"type": "mesh", "uvs": [0,0], "triangles": [], "vertices": [1e30, 0, 0, 0, 1]},
          "box": {"type": "boundingbox", "vertexCount": 0, "vertices": []}}}}],
      "animations": {"a": {"bones": {"ghost": {"rotate": [{"angle": 10}]}},
                           "slots": {"ghost": {"color": [{"color": "ff0000ff"}]}}}}
    })");
    ASSERT_TRUE(data);
    const Skin& skin = data->skins[0];
    // Three vertices allow indices 0 to 2, and the triangle uses 3.
    EXPECT_FALSE(skin.find(0, "m")) << "triangle index past the vertices";
    EXPECT_TRUE(skin.find(0, "ok"));
    EXPECT_FALSE(skin.find(0, "heavy")) << "weight on a bone that does not exist";
    // The count is 2^62. At four numbers a bone that makes 2^64, which wraps to 0 in 64 bits, so a
    // check on the product alone would let it through.
    EXPECT_FALSE(skin.find(0, "wraps")) << "a bone count whose size wraps around";
    EXPECT_FALSE(skin.find(0, "huge")) << "a bone count past every size";
    EXPECT_FALSE(skin.find(0, "box"));
    // Timelines for the unknown "ghost" are dropped, but the animation itself stays.
    EXPECT_TRUE(data->findAnimation("a")->bones.empty());
    EXPECT_TRUE(data->findAnimation("a")->colors.empty());
}

// Draw-order keys move slots by offsets; an offset far out of range is dropped whole, even
// where adding it to the slot index would overflow.
TEST(SkeletonJson, DrawOrderOffsetsOutOfRangeAreDropped)
{
    std::string slots;
    for (int i = 0; i < 200; ++i) slots += std::string(i ? "," : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": "root"})";
    // The offset is passed as text so that 1e30 reaches the parser just as written.
    auto withOffset = [&](const std::string& offset) {
        return R"({"bones": [{"name": "root"}], "slots": [)" + slots + R"(],
            "animations": {"a": {"drawOrder": [{"time": 0, "offsets": [{"slot": "s199", "offset": )" + offset + "}]}]}}}";
    };
    // Slot 199 moved by -199 lands at index 0, the furthest valid move.
    auto moved = loadSkeletonJson(withOffset("-199"));
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->findAnimation("a")->drawOrder.orders.size(), 1u);
    EXPECT_EQ(moved->findAnimation("a")->drawOrder.orders[0].front(), 199);
    // 199 + 1 is one past the last slot and 199 - 200 is -1. 2147483520 fits a 32-bit int, and a
    // float holds it exactly, but adding 199 goes past 2147483647.
    for (const char* offset : {"1", "-200", "2147483520", "-2147483520", "1e30"}) {
        auto data = loadSkeletonJson(withOffset(offset));
        ASSERT_TRUE(data) << offset;
        EXPECT_TRUE(data->findAnimation("a")->drawOrder.orders.empty()) << offset;
    }
}

TEST(SkeletonJson, CurvesShapeTheValuesBetweenKeys)
{
    auto data = loadSkeletonJson(spine_fixture::kSkeletonJson);
    ASSERT_TRUE(data);
    // Samples the first value of the animation's first bone timeline, which is the angle for these
    // rotations.
    auto angleAt = [&](const char* animation, float time) {
        return data->findAnimation(animation)->bones[0].keys.valueAt(time)[0];
    };
    EXPECT_FLOAT_EQ(angleAt("idle", 0.25f), 15);
    // A stepped key holds its value right up to the next key's time, then jumps.
    EXPECT_FLOAT_EQ(angleAt("stepped", 0.99f), 0);
    EXPECT_FLOAT_EQ(angleAt("stepped", 1.0f), 100);
    // The eased curve is symmetric about its middle, slow at the start.
    EXPECT_NEAR(angleAt("eased", 0.5f), 50, 0.5);
    // Linear motion would give 25 here and 75 at three quarters.
    EXPECT_LT(angleAt("eased", 0.25f), 25);
    EXPECT_GT(angleAt("eased", 0.75f), 75);
}

TEST(Atlas, ReadsBothPropertyStyles)
{
    std::string error;
    auto older = Atlas::parse(spine_fixture::kAtlas, &error);
    ASSERT_TRUE(older) << error;
    ASSERT_EQ(older->pages.size(), 1u);
    EXPECT_EQ(older->pages[0].name, "fixture.png");
    EXPECT_EQ(older->pages[0].width, 64);
    ASSERT_EQ(older->regions.size(), 3u);
    const AtlasRegion* weapon = older->find("weapon");
    ASSERT_TRUE(weapon);
    EXPECT_EQ(weapon->x, 16);
    EXPECT_EQ(weapon->width, 16);
    EXPECT_EQ(weapon->originalWidth, 16);

    // The numbers in bounds are x, y, width and height; those in offsets are the left and bottom
    // trim, then the untrimmed size. A blank line starts a new page, and it must be recognised
    // even though its line end is CRLF.
    auto newer = Atlas::parse("a.png\r\nsize: 128, 64\r\npma: true\r\nhead\r\n  bounds: 2, 3, 20, 30\r\n  offsets: 1, 2, 24, 36\r\n"
                              "  rotate: 90\r\nfoot\r\n  bounds: 40, 0, 8, 8\r\n\r\nb.png\r\nhand\r\n  bounds: 0, 0, 4, 4\r\n",
                              &error);
    ASSERT_TRUE(newer) << error;
    ASSERT_EQ(newer->pages.size(), 2u);
    EXPECT_TRUE(newer->pages[0].premultipliedAlpha);
    const AtlasRegion* head = newer->find("head");
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->rotated);
    EXPECT_EQ(head->y, 3);
    EXPECT_EQ(head->offsetY, 2);
    EXPECT_EQ(head->originalHeight, 36);
    EXPECT_EQ(newer->find("foot")->originalWidth, 8); // untrimmed: the packed size
    EXPECT_EQ(newer->find("hand")->page, 1);

    // In turn: no text at all, a size that isn't a number, a position with one coordinate, and a
    // property before any page.
    for (const char* bad : {"", "page.png\nsize: big, 3\n", "page.png\nr\n  xy: 1\n", "xy: 1, 2\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Atlas::parse(bad, &error));
    }
}

// World transforms follow the bone chain; a bone that inherits only translation ignores its
// parent's turn.
TEST(Skeleton, WorldTransformFollowsTheChain)
{
    auto data = loadSkeletonJson(R"({"bones": [
        {"name": "root", "rotation": 90},
        {"name": "child", "parent": "root", "x": 10, "rotation": 90},
        {"name": "fixed", "parent": "root", "x": 10, "transform": "onlyTranslation"}]})");
    ASSERT_TRUE(data);
    // World values are read straight after construction, so the constructor has to compute them
    // from the setup pose.
    Skeleton skeleton(data);
    const Bone& child = skeleton.bones()[1];
    // The root's 90° turn carries the child's local (10, 0) to (0, 10).
    EXPECT_NEAR(child.worldX, 0, 1e-4);
    EXPECT_NEAR(child.worldY, 10, 1e-4);
    // Turned 180°: its x axis points left.
    EXPECT_NEAR(child.a, -1, 1e-4);
    EXPECT_NEAR(child.c, 0, 1e-4);
    // Its position still goes through the root's turn, giving the same (0, 10), but its x axis
    // keeps pointing right.
    const Bone& fixed = skeleton.bones()[2];
    EXPECT_NEAR(fixed.worldY, 10, 1e-4);
    EXPECT_NEAR(fixed.a, 1, 1e-4);
}

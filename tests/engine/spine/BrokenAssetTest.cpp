/*
 * Writes damaged images and skeletons into a directory that also holds a good set, loads each one
 * and checks for a null result and a single log line. The fixture's log sink gathers lines in a
 * member that is cleared before each load, so the count belongs to that case alone. The good files
 * are loaded last, after all the failures, and must log nothing.
 */
#include "tests/engine/spine/SpineFixture.h"

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "engine/spine/SkeletonCache.h"
#include "engine/spine/SkeletonNode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// A PNG signature and header chunk claiming the given size (the reader checks no checksums).
std::string pngHeader(uint32_t width, uint32_t height)
{
    // PNG stores integers with the high byte first: 13 becomes 00 00 00 0D.
    auto be = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    const std::string ihdr = be(width) + be(height) + std::string{8, 6, 0, 0, 0};
    // Signature 8, length 4, type 4, data 13 and checksum 4 make 33 bytes, which is where the
    // cut.png case cuts. The IEND chunk follows with zero length, so there is no pixel data at
    // all.
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + ihdr + be(0) + be(0) + "IEND" + be(0);
}

// The bones are spliced in as raw text and the other sections are empty, so only the bones can
// cause a refusal.
std::string skeletonWith(const std::string& bones)
{
    return R"({"bones": )" + bones + R"(, "slots": [], "animations": {}})";
}

class BrokenAssetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = spine_fixture::writeFiles("broken");
        setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it has to go before the fixture is destroyed.
        setLogSink({});
        // Drained first, so that autoreleased nodes and sprites are gone before the caches are
        // emptied.
        AutoreleasePool::drain();
        spine::SkeletonCache::shared().removeAll();
        TextureCache::shared().removeAllTextures();
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps the line-end bytes of the PNG signature unchanged. The temporary
        // stream closes at the end of the statement, so the file is complete before its path is
        // returned.
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
        return dir_ + name;
    }

    std::string dir_;
    std::vector<std::string> lines_;
};

} // namespace

// Each broken file is refused with one log line naming it and saying why; the caller gets
// nothing to show (its place stays blank) and a good file beside it still loads.
TEST_F(BrokenAssetTest, RefusedWithOneLineNamingTheFileAndWhy)
{
    const std::string deep = "{\"bones\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
    // The skeleton flag picks the loader and why is matched as part of the log line. 1e308 and
    // -1e39 fit a double but not a float, whose limit is about 3.4e38.
    const struct {
        const char* name;
        std::string bytes;
        bool skeleton;
        const char* why;
    } cases[] = {
        {"text.png", "<html>not found</html>", false, "not a PNG or JPEG"},
        {"pixmap.png", "P6 9 1811 12112 (", false, "not a PNG or JPEG"},
        {"empty.png", "", false, "empty"},
        {"headless.png", std::string("\x89PNG\r\n\x1a\n", 8), false, "not a usable PNG or JPEG"},
        {"huge.png", pngHeader(100000, 100000), false, "100000 x 100000 pixels is larger than"},
        {"wide.png", pngHeader(Image::kMaxSide + 1, 1), false, "16385 x 1 pixels is larger than"},
        // The header, then a data chunk claiming a gigabyte where the file ends.
        {"cut.png", pngHeader(4, 4).substr(0, 33) + std::string("\x40\x00\x00\x00IDATx^", 10), false, "runs past the end"},
        {"far.json", skeletonWith(R"([{"name": "root", "x": 1e308}])"), true, "\"x\" is out of range"},
        {"scaled.json", skeletonWith(R"([{"name": "root", "scaleX": -1e39}])"), true, "out of range"},
        {"cycle.json", skeletonWith(R"([{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}])"), true, "unknown parent"},
        {"self.json", skeletonWith(R"([{"name": "a", "parent": "a"}])"), true, "unknown parent"},
        {"deep.json", deep, true, "bone is not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        const std::string path = write(c.name, c.bytes);
        if (c.skeleton) {
            // The atlas is a good one, so only the skeleton file can be at fault.
            EXPECT_EQ(SkeletonNode::create(path, dir_ + "fixture.atlas"), nullptr);
        } else {
            EXPECT_EQ(Sprite::create(path), nullptr);
        }
        // Asserted because the next lines index the first entry.
        ASSERT_EQ(lines_.size(), 1u);
        EXPECT_NE(lines_[0].find(path), std::string::npos) << lines_[0];
        EXPECT_NE(lines_[0].find(c.why), std::string::npos) << lines_[0];
    }
    lines_.clear();
    EXPECT_NE(SkeletonNode::create(dir_ + "fixture.json", dir_ + "fixture.atlas"), nullptr);
    EXPECT_NE(Sprite::create(dir_ + "fixture.png"), nullptr);
    EXPECT_TRUE(lines_.empty());
}

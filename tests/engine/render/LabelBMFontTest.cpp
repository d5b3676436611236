/*
 * Builds a two-glyph bitmap font in a temporary directory, then checks that labels made from it
 * are measured and drawn as the descriptor says and that damaged descriptors give no label. The
 * fixture writes the page picture and the descriptor and puts the directory on the shared search
 * path, so the tests can name the font by bare file name. Positions are checked by reading single
 * pixels of a rendered frame.
 */
#include "tests/engine/render/RenderFixture.h"

#include "engine/FileUtils.h"
#include "engine/LabelBMFont.h"
#include "engine/TextureCache.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Page: glyph "A" red at (0,0) 4×6, glyph "B" green at (4,0) 4×6.
uint32_t page(int x, int y)
{
    if (y >= 6) return rgba(0, 0, 0, 0);
    return x < 4 ? rgba(255, 0, 0) : rgba(0, 255, 0);
}

const char* kFont = R"(info face="tiny" size=8 bold=0
common lineHeight=10 base=8 scaleW=8 scaleH=8 pages=1 packed=0
page id=0 file="tiny.png"
chars count=2
char id=65 x=0 y=0 width=4 height=6 xoffset=0 yoffset=2 xadvance=5 page=0 chnl=15
char id=66 x=4 y=0 width=4 height=6 xoffset=1 yoffset=2 xadvance=6 page=0 chnl=15
kerning first=65 second=66 amount=-1
)";

class BitmapText : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        writePng(dir_.file("tiny.png"), 8, 8, page);
        dir_.write("tiny.fnt", kFont);
        FileUtils::shared().addSearchPath(dir_.path(), true);
    }
    void TearDown() override
    {
        // The search paths and cached entries are shared by later tests, so both are cleared while
        // dir_ still exists.
        FileUtils::shared().removeSearchPath(dir_.path());
        FileUtils::shared().purgeCachedEntries();
        RenderFixture::TearDown();
    }
    TempDir dir_;
};

} // namespace

TEST_F(BitmapText, GlyphsLandWhereTheDescriptorPutsThem)
{
    LabelBMFont* label = LabelBMFont::create("AB\nA?", "tiny.fnt");
    ASSERT_TRUE(label);
    // Line 1: A at 0..4, B at 5 - 1 (kerning) + 1 (offset) = 5..9; pen ends at 10. Two lines of 10.
    EXPECT_EQ(label->contentSize(), Size(10, 20));
    EXPECT_EQ(label->displayedText(), "AB\nA?");
    // Nearest sampling: the two glyphs touch on the page, and blended edges would upset the exact
    // colour checks below.
    TextureCache::shared().addImage(dir_.file("tiny.png"))->setAliasTexParameters();
    label->setAnchorPoint({0, 0});
    beginFrame();
    label->visit(*renderer_, Transform());
    Image* image = endFrame();
    // First line's glyphs span y 12..18 (top 20, offset 2, height 6).
    EXPECT_EQ(hex(at(image, 1, 13)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 6, 13)), hex(rgba(0, 255, 0)));
    // Column 4 is the gap between A's last column 3 and B's first column 5; row 19 below lies
    // above the glyph tops at 18.
    EXPECT_EQ(hex(at(image, 4, 13)), hex(rgba(0, 0, 0)));
    EXPECT_EQ(hex(at(image, 1, 19)), hex(rgba(0, 0, 0)));
    // Second line: A at y 2..8; the unknown "?" draws nothing.
    EXPECT_EQ(hex(at(image, 1, 3)), hex(rgba(255, 0, 0)));
    EXPECT_EQ(hex(at(image, 6, 3)), hex(rgba(0, 0, 0)));
    EXPECT_EQ(renderer_->lastFrameDrawCalls(), 1u);
}

TEST_F(BitmapText, UnreadableFontsGiveNone)
{
    EXPECT_EQ(LabelBMFont::create("x", "missing.fnt"), nullptr);
    std::string text = kFont;
    struct Case {
        const char* what;
        std::string from, to;
    };
    // Gives every broken descriptor its own file name, so no case can be answered from an entry
    // kept for an earlier one.
    int index = 0;
    for (const Case& c : {Case{"page missing", "tiny.png", "gone.png"}, Case{"page outside", "tiny.png", "../tiny.png"},
                          Case{"no line height", "lineHeight=10", "lineHeight=0"}}) {
        std::string broken = text;
        broken.replace(broken.find(c.from), c.from.size(), c.to);
        std::string name = "broken" + std::to_string(index++) + ".fnt";
        dir_.write(name, broken);
        EXPECT_EQ(LabelBMFont::create("A", name), nullptr) << c.what;
    }
}

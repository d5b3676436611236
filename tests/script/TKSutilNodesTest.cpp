/*
 * Tests two helpers of TKSutil: laying out numbers and text as rows of character sprites, and
 * wrapping an action in an easing chosen by name. The layout tests add sprites to one node and
 * compare a compact listing of picture, position and tag. The easing test runs a table of names
 * and checks the exact class, the rate and the wrapped action. Frames come from the shared cache,
 * filled before each layout test and emptied after it.
 */
#include "script/util/TKSutil.h"

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/Eases.h"
#include "engine/actions/MoveActions.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <map>
#include <typeinfo>

namespace {

class TKSutilNodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::Texture* texture = engine::Texture::createSizeOnly(16, 16);
        // One frame per digit plus the dot, whose name comes out as "num_..png". The minus sign
        // has none, which the missing-frame case relies on.
        for (char c : std::string("0123456789.")) {
            std::string name = std::string("num_") + c + ".png";
            engine::SpriteFrameCache::shared().addSpriteFrame(engine::SpriteFrame::create(texture, engine::Rect(0, 0, 8, 8)), name);
        }
        node = engine::Node::create();
    }
    void TearDown() override
    {
        engine::SpriteFrameCache::shared().removeAllSpriteFrames();
        engine::AutoreleasePool::drain();
    }

    // "image@x,y#tag" for every child, in order of addition.
    std::vector<std::string> placed() const
    {
        std::vector<std::string> out;
        for (engine::Node* child : node->children()) {
            char buffer[96];
            // %g prints whole coordinates without decimals, so 100.0 reads "100" in the expected
            // strings. snprintf cuts a longer entry at the buffer's end instead of overrunning it.
            std::snprintf(buffer, sizeof buffer, "%s@%g,%g#%d", child->displayedImageName().c_str(), child->position().x,
                          child->position().y, child->tag());
            out.push_back(buffer);
        }
        return out;
    }

    engine::RefPtr<engine::Node> node;
};

} // namespace

TEST_F(TKSutilNodes, NumbersRightAlignedEndAtTheStart)
{
    // Right alignment works from the last digit back: 0 at 100, 2 at 80, 1 at 60, with tags
    // counting up from 10. The returned position is that of the last sprite placed, not the next
    // free one.
    engine::Vec2 end = TKSutil::addNumStr(node.get(), 120, "num_%c.png", {100, 50}, 20, 1, 10, TKSutil::kAlignRight);
    EXPECT_EQ(placed(), (std::vector<std::string>{"num_0.png@100,50#10", "num_2.png@80,50#11", "num_1.png@60,50#12"}));
    EXPECT_EQ(end.x, 60);
}

TEST_F(TKSutilNodes, DotsTakeANarrowerStep)
{
    // Right: "1.5" placed 5, ".", 1: steps 0, ⌈−20/1.3⌉ = −15, then ⌊−20/1.5⌋ = −14.
    TKSutil::addStrImg(node.get(), "1.5", "num_%c.png", {100, 0}, 20, 2, 0, TKSutil::kAlignRight);
    EXPECT_EQ(placed(), (std::vector<std::string>{"num_5.png@100,0#0", "num_..png@85,0#1", "num_1.png@71,0#2"}));
    // The scale enlarges the sprites but not the spacing: at scale 2 the full step is still 20.
    EXPECT_EQ(node->children()[0]->scaleX(), 2);
    node->removeAllChildren();
    // Left: each character one step right of the one before, tags counting down.
    engine::Vec2 end = TKSutil::addStrImg(node.get(), "1.5", "num_%c.png", {0, 0}, 20, 1, 0, TKSutil::kAlignLeft);
    // The start itself stays empty: the first character is at 0 + 20. The dot follows after a
    // shortened step of 16 (20 / 1.3 rounded up), at 36, and the 5 after a full step, at 56.
    EXPECT_EQ(placed(), (std::vector<std::string>{"num_1.png@20,0#3", "num_..png@36,0#2", "num_5.png@56,0#1"}));
    EXPECT_EQ(end.x, 56);
    node->removeAllChildren();
    TKSutil::addStrImg(node.get(), "12", "num_%c.png", {0, 0}, 20, 1, 0, 1);
    EXPECT_TRUE(node->children().empty()) << "other alignments add nothing";
}

TEST_F(TKSutilNodes, ColouredDigitsAndMissingFrames)
{
    TKSutil::addNumStrWithColor(node.get(), 45, "num_%c.png", {100, 0}, 10, 1, {255, 0, 0});
    // The coloured variant is also laid out from the last digit leftwards, but it takes no tag, so
    // the sprites report -1.
    EXPECT_EQ(placed(), (std::vector<std::string>{"num_5.png@100,0#-1", "num_4.png@90,0#-1"}));
    EXPECT_EQ(node->children()[0]->color(), (engine::Color3B{255, 0, 0}));
    node->removeAllChildren();
    // No frame for "-": an empty sprite keeps its place.
    TKSutil::addNumStr(node.get(), -3, "num_%c.png", {0, 0}, 10, 1, 0, TKSutil::kAlignRight);
    // The 3 is placed first at 0, then the sign at 0 - 10 with no picture name.
    EXPECT_EQ(placed(), (std::vector<std::string>{"num_3.png@0,0#0", "@-10,0#1"}));
}

TEST(TKSutilEase, TypeAndEaseSelectTheWrapper)
{
    struct Case {
        const char* type;
        const char* ease;
        const std::type_info& kind;
        // 0 means that the wrapper has no rate to compare, and the check is skipped.
        float rate;
    };
    // The names do not map one to one: Quad gives the sine ease, Cubic and Circular the power ease
    // with rate 2, Quart and Quintic rate 4. An unknown ease word falls back to ease-in for the
    // power and Back types, but for Quad it leaves the action unwrapped.
    const Case cases[] = {
        {"Quad", "easeIn", typeid(engine::EaseSineIn), 0},
        {"Quadratic", "easeInOut", typeid(engine::EaseSineInOut), 0},
        {"Expo", "easeOut", typeid(engine::EaseExponentialOut), 0},
        {"Cubic", "easeOut", typeid(engine::EaseOut), 2},
        {"Circular", "whatever", typeid(engine::EaseIn), 2},
        {"Quintic", "easeInOut", typeid(engine::EaseInOut), 4},
        {"Quart", "", typeid(engine::EaseIn), 4},
        {"Back", "easeOut", typeid(engine::EaseBackOut), 0},
        {"Back", "other", typeid(engine::EaseBackIn), 0},
        // Names that select no ease give the action itself.
        {"Linear", "easeIn", typeid(engine::MoveBy), 0},
        {"Quad", "other", typeid(engine::MoveBy), 0},
        {"Bounce", "easeIn", typeid(engine::MoveBy), 0},
    };
    for (const auto& c : cases) {
        engine::ActionInterval* move = engine::MoveBy::create(1, {10, 0});
        engine::ActionInterval* result = TKSutil::easingCreater(c.type, c.ease, move);
        // Has to be ASSERT, because the next line dereferences the result.
        ASSERT_NE(result, nullptr) << c.type << " " << c.ease;
        // typeid on the dereferenced pointer gives the object's exact class, so a related ease
        // class would not pass for the expected one.
        EXPECT_EQ(typeid(*result), c.kind) << c.type << " " << c.ease;
        if (c.rate != 0) {
            // The rate is read through whichever of the three classes matches. If none does, it
            // stays 0 and the comparison fails.
            auto* rated = dynamic_cast<engine::EaseIn*>(result);
            float rate = rated ? rated->rate() : 0;
            if (auto* o = dynamic_cast<engine::EaseOut*>(result)) rate = o->rate();
            if (auto* io = dynamic_cast<engine::EaseInOut*>(result)) rate = io->rate();
            EXPECT_EQ(rate, c.rate) << c.type;
        }
        if (auto* eased = dynamic_cast<engine::ActionEase*>(result)) {
            // The wrapper must hold the very action passed in, not a copy of it.
            EXPECT_EQ(eased->inner(), move);
        }
    }
    // A plain TEST has no fixture to drain the pool. Doing it after the loop keeps each move alive
    // while it is compared.
    engine::AutoreleasePool::drain();
}

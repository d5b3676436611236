#include "engine/FontCache.h"
#include "engine/Label.h"
#include "engine/Ref.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

// Layout and measured sizes come from the real font and need no window or GL.
using namespace engine;

namespace {

std::string joined(const TextLayout& layout, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < layout.lines.size(); ++i) out += (i ? separator : "") + layout.lines[i].text;
    return out;
}

class LabelLayout : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePool::drain(); }
};

} // namespace

TEST_F(LabelLayout, JapaneseWrapsBetweenCharactersAndWidthOnlyBoxGrowsToItsLines)
{
    // 20 full-width characters at 28 px in a 300-wide box: 10 fit on a line (280), the 11th not.
    const std::string text = "データ修復を実行しますデータ修復を実行";
    Label* label = Label::create(text, FontCache::kDefaultFont, 28, {300, 0});
    ASSERT_TRUE(label) << "the game font or its installed fallback must open";
    const TextLayout& layout = label->layout();
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].text, "データ修復を実行しま");
    EXPECT_EQ(layout.lines[0].width, 280);
    EXPECT_EQ(joined(layout, ""), text);
    EXPECT_GT(layout.lineHeight, 0);
    EXPECT_EQ(label->contentSize(), Size(300, float(2 * layout.lineHeight)));

    // "\n" always breaks, also in a box; empty lines count.
    label->setString("確認\n\nはい");
    EXPECT_EQ(label->lineCount(), 3u);
    EXPECT_EQ(label->contentSize().height, float(3 * label->layout().lineHeight));

    // A message taller than its box reports the height it needs when the box has no height.
    const std::string kana = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん";
    label->setString(kana + kana);
    EXPECT_EQ(label->lineCount(), 10u);
    EXPECT_GT(label->contentSize().height, 240.0f);
}

TEST_F(LabelLayout, MeasuredSizesFollowTheFontAndOutline)
{
    Label* plain = Label::create("確認", FontCache::kDefaultFont, 48);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->contentSize().width, 96.0f);
    EXPECT_EQ(plain->contentSize().height, float(plain->layout().lineHeight));

    Label* outlined = Label::create("確認", FontCache::kDefaultFont, 48);
    outlined->enableOutline(Color3B::black(), 2);
    EXPECT_EQ(outlined->contentSize().width, 100.0f);
    EXPECT_EQ(outlined->contentSize().height, plain->contentSize().height + 4);

    Label* empty = Label::create("", FontCache::kDefaultFont, 20);
    EXPECT_EQ(empty->contentSize(), Size());
    EXPECT_EQ(Label::create("", FontCache::kDefaultFont, 20, {200, 40})->contentSize(), Size(200, 40));
    EXPECT_EQ(plain->displayedText(), "確認");
    EXPECT_EQ(plain->kindName(), "Label");
}

TEST_F(LabelLayout, LatinBreaksAtSpacesAndNoLineIsWiderThanTheBox)
{
    TTF_Font* font = FontCache::shared().font(FontCache::kDefaultFont, 20);
    ASSERT_TRUE(font);
    struct Case {
        std::string text;
        int width;
    };
    const std::vector<Case> cases = {
        {"the quick brown fox jumps over the lazy dog", 120},
        {"Supercalifragilisticexpialidocious", 100},  // no space: breaks inside the word
        {"ID:12345 の装備を確認しました。よろしいですか？", 150},
        {"x", 1},  // narrower than one character: one character a line, never an empty line
    };
    for (const auto& c : cases) {
        TextLayout layout = layoutText(font, c.text, c.width);
        ASSERT_FALSE(layout.lines.empty()) << c.text;
        for (const auto& line : layout.lines) {
            EXPECT_FALSE(line.text.empty()) << c.text;
            EXPECT_EQ(line.width, measureText(font, line.text)) << c.text;
            bool single = utf8Length(static_cast<unsigned char>(line.text[0])) == line.text.size();
            if (!single) {
                EXPECT_LE(line.width, c.width) << c.text << " / " << line.text;
            }
        }
    }
    TextLayout words = layoutText(font, cases[0].text, cases[0].width);
    EXPECT_EQ(joined(words, " "), cases[0].text) << "breaks fall on spaces, which are dropped";
    EXPECT_GT(words.lines.size(), 2u);
    for (const auto& line : words.lines) EXPECT_NE(line.text.back(), ' ');
    EXPECT_EQ(joined(layoutText(font, cases[1].text, cases[1].width), ""), cases[1].text);
}

// Japanese line breaking: in a 300-wide box ten 28-px characters fit, and a break before a
// character that may not start a line (or after one that may not end it) moves back.
TEST_F(LabelLayout, NoLineStartsWithClosingPunctuationOrEndsWithAnOpeningBracket)
{
    struct Case {
        const char* text;
        const char* lines;  // joined with "|"
    };
    const Case cases[] = {
        {"あいうえおかきくけこさしす", "あいうえおかきくけこ|さしす"},     // nothing to keep apart
        {"あいうえおかきくけこ！さしす", "あいうえおかきくけ|こ！さしす"},   // exclamation
        {"あいうえおかきくけこ。さ", "あいうえおかきくけ|こ。さ"},           // full stop
        {"あいうえおかきくけこ、さ", "あいうえおかきくけ|こ、さ"},           // comma
        {"あいうえおかきくけこ」さ", "あいうえおかきくけ|こ」さ"},           // closing bracket
        {"アイウエオカキクケコーサ", "アイウエオカキクケ|コーサ"},           // long-vowel mark
        {"アイウエオカキクケコッサ", "アイウエオカキクケ|コッサ"},           // small kana
        {"あいうえおかきくけこ」。さ", "あいうえおかきくけ|こ」。さ"},       // two in a row
        {"あいうえおかきくけ「こさ", "あいうえおかきくけ|「こさ"},           // opening bracket at a line end
        {"あいうえおかきくけこさ！", "あいうえおかきくけこ|さ！"},           // the break is elsewhere
        {"！！！！！！！！！！！！", "！！！！！！！！！！|！！"},           // nowhere better to break
        {"あいうえおかきくけID12", "あいうえおかきくけ|ID12"},                 // a Latin word stays whole
    };
    for (const Case& c : cases) {
        Label* label = Label::create(c.text, FontCache::kDefaultFont, 28, {300, 0});
        ASSERT_TRUE(label);
        EXPECT_EQ(joined(label->layout(), "|"), c.lines) << c.text;
        for (const TextLine& line : label->layout().lines) EXPECT_LE(line.width, 300) << c.text;
    }

    // The take-over question as its dialog shows it: the "！" stays with "プレゼント".
    Label* message = Label::create("Marvoskeld Appをご利用いただいている場合はお持ちのポイントを引継ぎすることが出来ます。\n"
                                   "引継ぎをしていただいた方にはアプリで使える鍵をプレゼント！\nデータ引継ぎを致しますか？",
                                   FontCache::kDefaultFont, 20, {560, 0});
    ASSERT_TRUE(message);
    for (const TextLine& line : message->layout().lines) {
        ASSERT_FALSE(line.text.empty());
        EXPECT_NE(line.text.rfind("！", 0), 0u) << line.text;
        EXPECT_NE(line.text.rfind("。", 0), 0u) << line.text;
    }
}

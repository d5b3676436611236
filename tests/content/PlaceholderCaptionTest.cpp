// No generated picture shows a stand-in caption: its own file name, a name word glued to a
// katakana prefix, or a bare "タイトル". Such words mean nothing to a player and hide that the
// picture was never drawn for its purpose.
#include "GeneratedContent.h"

#include "content/core/FramePainter.h"
#include "content/core/TextPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::u32string decode(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

bool isLatin(char32_t c) { return c < 0x80 && std::isalpha(static_cast<int>(c)); }
bool isKana(char32_t c) { return c >= 0x30A0 && c <= 0x30FF; }
bool isKanji(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "battle_hp_bossframe.png" → {"battle", "hp", "bossframe"}.
std::vector<std::string> stemWords(const std::string& file)
{
    std::string stem = lower(file.substr(0, file.rfind('.')));
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i <= stem.size(); ++i)
        if (i == stem.size() || stem[i] == '_' || stem[i] == '-') {
            if (i > start) words.push_back(stem.substr(start, i - start));
            start = i + 1;
        }
    return words;
}

// Katakana spellings of name words that stand-in captions were made of.
const std::map<std::string, std::string>& prefixes()
{
    static const std::map<std::string, std::string> table{
        {"battle", "バトル"}, {"event", "イベント"}, {"ranking", "ランキング"}, {"reward", "報酬"}, {"quest", "クエスト"},
        {"question", "問題"}, {"story", "ストーリー"}, {"gacha", "ガチャ"}, {"trap", "トラップ"}, {"boss", "ボス"},
        {"training", "トレーニング"}};
    return table;
}

// Why a caption reads as a stand-in for the picture it is drawn on, or empty when it does not.
std::string placeholderReason(const std::string& file, const std::string& caption)
{
    if (caption.empty()) return {};
    const std::vector<std::string> words = stemWords(file);
    std::string joined;
    for (const auto& w : words) joined += w;
    const std::u32string text = decode(caption);
    const bool japanese = std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= 0x3000; });

    // Latin runs of the caption found in the file name: "バトルCRITICAL", "スキルMAX", "burst1".
    std::string run;
    std::vector<std::string> runs;
    for (char32_t c : text) {
        if (isLatin(c) || (c < 0x80 && std::isdigit(static_cast<int>(c)) && !run.empty())) {
            run += static_cast<char>(std::tolower(static_cast<int>(c)));
        } else {
            if (!run.empty()) runs.push_back(run);
            run.clear();
        }
    }
    if (!run.empty()) runs.push_back(run);
    for (const auto& r : runs) {
        if (r.size() < 2 || joined.find(r) == std::string::npos) continue;
        if (japanese) return "name word \"" + r + "\" next to Japanese";
        // A Latin caption that is one name word ("COMBO", "NEW") names the picture; one spanning
        // two or more ("burst1", "hpbossframe") is the file name read aloud.
        bool oneWord = std::find(words.begin(), words.end(), r) != words.end();
        if (!oneWord && r == lower(caption)) return "the file name \"" + r + "\"";
    }
    // "バトルタイトル", "タイトル1", "タイトルthumbnail": a title with no title in it.
    const std::u32string title = U"タイトル";
    if (size_t at = text.find(title); at != std::u32string::npos) {
        const std::u32string rest = text.substr(at + title.size());
        if (rest.empty() || std::all_of(rest.begin(), rest.end(), [](char32_t c) { return c < 0x80; }))
            return "a bare title word";
    }
    // A name word spelled in katakana with a word glued on: "バトルステータス", "問題並び替え".
    // Page texts (several lines) are real sentences and are left to their own checks.
    if (caption.find('\n') != std::string::npos) return {};
    for (const auto& p : prefixes()) {
        if (std::none_of(words.begin(), words.end(), [&](const std::string& w) { return w == p.first; })) continue;
        const std::u32string prefix = decode(p.second);
        if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
        const char32_t next = text[prefix.size()];
        if (isKana(next) || isKanji(next) || isLatin(next)) return "name word \"" + p.second + "\" with a word glued on";
    }
    return {};
}

content::TextPainter& painter()
{
    static content::TextPainter text(GDT_CONTENT_FONT);
    return text;
}

bool drawsCaption(const content::PictureEntry& p)
{
    const content::Canvas with = content::paintPicture(painter(), p.name, p.width, p.height, p.style, p.caption);
    const content::Canvas without = content::paintPicture(painter(), p.name, p.width, p.height, p.style, "");
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const content::Rgba a = with.at(x, y), b = without.at(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return true;
        }
    return false;
}

// Real captions that read like a file-name word with another glued on.
const std::set<std::string>& realCaptions()
{
    static const std::set<std::string> names{"battle_boss_encount.png", "reward_title.png"};
    return names;
}

} // namespace

// The detector itself: known stand-ins are caught, real captions pass.
TEST(PlaceholderCaption, TellsStandInsFromRealCaptions)
{
    struct Case { const char* file; const char* caption; bool placeholder; };
    const Case cases[] = {
        {"battle_critical.png", "バトルCRITICAL", true},  {"battle_title.png", "バトルタイトル", true},
        {"battle_title_3.png", "タイトル3", true},        {"battle_burst_1.png", "burst1", true},
        {"battle_hp_bossframe.png", "HPbossframe", true}, {"battle_drop_treasure.png", "droptreasure", true},
        {"battle_status.png", "バトルステータス", true},   {"question_type_sort.png", "問題並び替え", true},
        {"battle_skill_max.png", "スキルMAX", true},       {"base_title_thumbnail.png", "タイトルthumbnail", true},
        {"story_clearbase.png", "ストーリーclearbase", true}, {"battle_dropmenu.png", "バトルドロップ", true},
        {"battle_combo.png", "COMBO", false},             {"gacha_new.png", "NEW", false},
        {"battle_warning.png", "WARNING", false},         {"option_title.png", "タイトルへ", false},
        {"gacha_serif_normal.png", "ガチャを回そう！", false}, {"party_party1.png", "パーティ1", false},
        {"GDT_status_lv.png", "Lv", false},               {"battle_title.png", "WAVE", false},
        {"question_type_sort.png", "並び替え問題", false},  {"party_event_bonus.png", "BONUS", false},
        {"GDT_bosslist.png", "ボス一覧", false},          {"GDT_event_ranking01.png", "ランキングイベント", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.caption);
        EXPECT_EQ(!placeholderReason(c.file, c.caption).empty(), c.placeholder) << placeholderReason(c.file, c.caption);
    }
}

TEST(PlaceholderCaption, NoGeneratedPictureDrawsOne)
{
    const auto& plan = GeneratedContent::shared().plan;
    std::vector<content::PictureEntry> pictures = plan.manifest().pictures;
    for (const auto& set : plan.scriptSets()) pictures.insert(pictures.end(), set.pictures.begin(), set.pictures.end());
    ASSERT_GT(pictures.size(), 300u);
    int drawn = 0;
    for (const auto& p : pictures) {
        if (realCaptions().count(p.name)) continue;
        const std::string reason = placeholderReason(p.name, p.caption);
        if (reason.empty()) continue;
        // A caption the painter leaves out is harmless; one it draws is seen.
        if (!drawsCaption(p)) continue;
        ++drawn;
        ADD_FAILURE() << p.name << " draws \"" << p.caption << "\": " << reason;
    }
    EXPECT_EQ(drawn, 0);
}

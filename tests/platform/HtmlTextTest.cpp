/*
 * Checks extractHtmlText, which turns HTML into a title, plain text, a link list and styled
 * blocks, and resolveLink, which joins a link to its page's address. Each test feeds literal
 * markup in and compares one of these views of the result. Text and blocks describe the same
 * content differently: text has blank lines, bullets and link numbers, while blocks carry a kind
 * and bold runs. No state is shared between tests.
 */
#include "platform/HtmlText.h"

#include <gtest/gtest.h>

TEST(HtmlText, KeepsParagraphsAndLineBreaksAndDropsMarkup)
{
    HtmlText page = extractHtmlText(
        "<!DOCTYPE html><html><head><title>利用 &amp; 規約</title><style>p{color:red}</style>"
        "<script>var a = '<p>no</p>';</script></head><body>\n"
        "<h1>第1条</h1>\n<p>この   規約は\n  本サービス<br>の利用に<b>適用</b>されます。</p>"
        "<!-- <p>hidden</p> --><div><p>次&lt;条&gt;&#x3042;&#12354;&nbsp;x</p></div>"
        "<ul><li>一</li><li>二</li></ul><pre>a  b\n c</pre>末尾</body></html>");
    EXPECT_EQ(page.title, "利用 & 規約");
    // A blank line separates paragraphs, but list items are only one line break apart. Both
    // numeric references give あ, since hex 3042 is decimal 12354. The no-break space survives as
    // its two UTF-8 bytes, and pre keeps its double space and the indent after its line break.
    EXPECT_EQ(page.text,
              "第1条\n\nこの 規約は 本サービス\nの利用に適用されます。\n\n次<条>ああ\xC2\xA0x\n\n"
              "・一\n・二\n\na  b\n c\n\n末尾");
    EXPECT_TRUE(page.links.empty());
}

TEST(HtmlText, ListsLinksWithNumbers)
{
    HtmlText page = extractHtmlText(
        "<p>See <a href=\"https://example.com/news?a=1&amp;b=2\">the <i>news</i></a> and "
        "<A HREF=help.html>help</A>, <a name=top>not a link</a>.</p>");
    // Only an anchor with an href takes a number, so the name-only one leaves plain text and no
    // gap in the count.
    EXPECT_EQ(page.text, "See the news [1] and help [2], not a link.");
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].text, "the news");
    EXPECT_EQ(page.links[0].href, "https://example.com/news?a=1&b=2");
    // The upper-case, unquoted attribute is read too, and the address stays relative: extraction
    // does not resolve it.
    EXPECT_EQ(page.links[1].href, "help.html");
}

// Broken markup neither loses text nor reads past the end.
TEST(HtmlText, ToleratesBrokenMarkup)
{
    struct Case { const char* html; const char* text; };
    // A reference that cannot be decoded stays as typed, but a well-formed number beyond the
    // Unicode range becomes U+FFFD, the bytes EF BF BD.
    const Case cases[] = {
        {"a < b and c", "a < b and c"},
        {"x <b", "x <b"},
        {"AT&T &bogus; &#xZZ; &#99999999;", "AT&T &bogus; &#xZZ; \xEF\xBF\xBD"},
        {"<script>never closed", ""},
        {"<a href='x'>open link", "open link"},
        {"<!-- open comment", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extractHtmlText(c.html).text, c.text) << c.html;
    // The unclosed link is still listed, although its text above gets no [1].
    EXPECT_EQ(extractHtmlText("<a href='x'>open link").links.size(), 1u);
}

TEST(HtmlText, ResolvesLinksAgainstThePage)
{
    struct Case { const char* base; const char* href; const char* resolved; };
    // A relative name replaces everything after the base's last slash, query included, whereas a
    // bare fragment keeps the query. Plain file paths work as bases too.
    const Case cases[] = {
        {"https://h.example/a/b.html?q=1", "c.html", "https://h.example/a/c.html"},
        {"https://h.example/a/b.html", "/root.html", "https://h.example/root.html"},
        {"https://h.example/a/b.html", "//cdn.example/x", "https://cdn.example/x"},
        {"https://h.example", "x.html", "https://h.example/x.html"},
        {"https://h.example/a/b.html", "mailto:s@h.example", "mailto:s@h.example"},
        {"https://h.example/a/b.html?q=1", "#top", "https://h.example/a/b.html?q=1#top"},
        {"/data/app/terms.html", "privacy.html", "/data/app/privacy.html"},
        {"/data/app/terms.html", " https://x.example/ ", "https://x.example/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolveLink(c.base, c.href), c.resolved) << c.base << " + " << c.href;
}

// The blocks a styled view draws: kind by tag, bold runs from <b>/<strong>, spaces collapsed
// into the text before them, line breaks kept.
TEST(HtmlText, SplitsIntoStyledBlocks)
{
    using Kind = HtmlBlock::Kind;
    struct Case {
        const char* html;
        std::vector<std::pair<Kind, std::string>> blocks;  // kind, runs as "text" or "*bold*"
    };
    // Runs are joined without a separator, so a space inside the stars belongs to the bold run.
    auto describe = [](const HtmlBlock& block) {
        std::string out;
        for (const HtmlRun& run : block.runs) out += run.bold ? "*" + run.text + "*" : run.text;
        return out;
    };
    // h5 shares the h3 kind, loose text becomes a paragraph, and unclosed bold carries over into
    // the next block.
    const Case cases[] = {
        {"<h1>一</h1><h2>二</h2><h3>三</h3><h5>五</h5><p>本文</p>",
         {{Kind::Heading1, "一"}, {Kind::Heading2, "二"}, {Kind::Heading3, "三"}, {Kind::Heading3, "五"}, {Kind::Paragraph, "本文"}}},
        {"<ul><li>a</li><li><strong>b</strong></li></ul>", {{Kind::ListItem, "a"}, {Kind::ListItem, "*b*"}}},
        {"<p>第1条 <b>本規約</b> は<br>適用</p>", {{Kind::Paragraph, "第1条 *本規約 *は\n適用"}}},
        {"<p>  a \n  b  </p>after<br>", {{Kind::Paragraph, "a b"}, {Kind::Paragraph, "after"}}},
        {"<b>unclosed <p>still bold", {{Kind::Paragraph, "*unclosed*"}, {Kind::Paragraph, "*still bold*"}}},
        {"<p></p><p> </p>", {}},
    };
    for (const Case& c : cases) {
        const HtmlText page = extractHtmlText(c.html);
        // Must stop here on a mismatch, because the loop indexes both lists by the expected size.
        ASSERT_EQ(page.blocks.size(), c.blocks.size()) << c.html;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            EXPECT_EQ(page.blocks[i].kind, c.blocks[i].first) << c.html;
            EXPECT_EQ(describe(page.blocks[i]), c.blocks[i].second) << c.html;
        }
    }
}

/*
 * Turns HTML into plain text, styled blocks, a title and a link list in one forward pass, and
 * separately resolves a link against its page. extractHtmlText cuts the input at '<': the text
 * before it is entity-decoded and fed to both TextBuilder and BlockBuilder, then the tag changes
 * their state. Both builders hold a collapsed space back until the next visible character, so
 * white space around tags does not pile up. Entities are decoded after the tags are cut, so
 * "&lt;b&gt;" shows as text and opens no tag. Link targets are stored as written; resolveLink
 * works on strings alone.
 */
#include "platform/HtmlText.h"

#include "platform/UrlText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace {

// The cast matters: std::tolower is undefined for negative values, which non-ASCII bytes have
// where char is signed.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Matches ASCII white space only, so the bytes of a UTF-8 character pass through whole and a
// no-break space is not collapsed.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

void appendUtf8(std::string& out, uint32_t cp)
{
    // Zero, surrogates and values above the Unicode range cannot be written as usable text, so
    // they become the replacement character U+FFFD.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte carries the high bits and each following byte six more: U+00A5 gives 0xC0
        // | 2 = 0xC2, then 0x80 | 0x25 = 0xA5.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the entity starting at text[pos] == '&'; returns the bytes consumed, 0 when it is
// not an entity (the '&' is then plain text).
size_t decodeEntity(std::string_view text, size_t pos, std::string& out)
{
    size_t end = text.find(';', pos);
    // The limit leaves at most nine characters between '&' and ';', so an '&' in running text does
    // not pair with a distant semicolon.
    if (end == std::string_view::npos || end - pos > 10)
        return 0;
    std::string_view name = text.substr(pos + 1, end - pos - 1);
    if (name.size() >= 2 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty())
            return 0;
        uint32_t cp = 0;
        for (char c : digits) {
            int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (hex && std::isxdigit(static_cast<unsigned char>(c))) ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                : -1;
            if (v < 0)
                return 0;
            // Clamping to one above the highest code point keeps a long number from wrapping round
            // to a valid character; appendUtf8 then writes U+FFFD. For "&#x41;" the steps are 4,
            // then 4 * 16 + 1 = 65, which is 'A'.
            cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + static_cast<uint32_t>(v), 0x110000);
        }
        appendUtf8(out, cp);
        return end - pos + 1;
    }
    static const std::array<std::pair<std::string_view, std::string_view>, 9> named{{
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
        {"nbsp", "\xC2\xA0"}, {"copy", "\xC2\xA9"}, {"reg", "\xC2\xAE"}, {"yen", "\xC2\xA5"},
    }};
    // The match is case-sensitive, and an unknown name returns 0, so the caller keeps it as typed.
    for (const auto& [key, value] : named)
        if (name == key) {
            out += value;
            return end - pos + 1;
        }
    return 0;
}

// Makes a single pass and does not look at its own output again: "&amp;lt;" becomes "&lt;", not
// "<".
std::string decodeEntities(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            size_t used = decodeEntity(text, i, out);
            if (used) {
                // One less than the length, because the loop's ++i adds the last step.
                i += used - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool isBlockTag(const std::string& name)
{
    // The array size has to equal the number of names: a spare slot would hold an empty name.
    // Names are lower case because the caller lowers the tag first.
    static const std::array<std::string_view, 24> blocks{
        "p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "table", "tr",
        "section", "article", "header", "footer", "blockquote", "hr", "pre", "dl", "dt", "dd", "center"};
    return std::find(blocks.begin(), blocks.end(), name) != blocks.end();
}

// Reads the value of one attribute out of a tag's inside text ("a href='x' class=y").
std::string attribute(std::string_view tag, std::string_view wanted)
{
    // Steps over the tag name, so the loop below starts at the first attribute.
    size_t i = 0;
    while (i < tag.size() && !isSpace(tag[i]))
        ++i;
    while (i < tag.size()) {
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == '/'))
            ++i;
        size_t nameStart = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=' && tag[i] != '/')
            ++i;
        std::string name = lower(tag.substr(nameStart, i - nameStart));
        // Only spaces or slashes were left, as at the end of "br /".
        if (name.empty())
            break;
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        std::string value;
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            while (i < tag.size() && isSpace(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                char quote = tag[i++];
                size_t close = tag.find(quote, i);
                // An unclosed quote takes the rest of the tag as the value; the min below then
                // keeps i within the text.
                if (close == std::string_view::npos)
                    close = tag.size();
                value = std::string(tag.substr(i, close - i));
                i = std::min(close + 1, tag.size());
            } else {
                // An unquoted value ends at white space only, so the slashes in href=a/b stay part
                // of it.
                size_t start = i;
                while (i < tag.size() && !isSpace(tag[i]))
                    ++i;
                value = std::string(tag.substr(start, i - start));
            }
        }
        // The first match wins and its entities are decoded, so "?a=1&amp;b=2" yields "?a=1&b=2".
        // The wanted name must be lower case. An attribute without a value gives the same empty
        // string as a missing one.
        if (name == wanted)
            return decodeEntities(value);
    }
    return {};
}

// Collects text with pending breaks, so runs of block tags give one blank line.
class TextBuilder {
public:
    // Outside preformatted text a run of white space only sets pendingSpace_, which outlives the
    // call: "a " followed by " b" gives "a b". Preformatted text keeps spaces and tabs, counts
    // '\n' as a break and drops '\r'.
    void text(std::string_view piece, bool preformatted)
    {
        for (char c : piece) {
            if (!preformatted && isSpace(c)) {
                pendingSpace_ = true;
                continue;
            }
            if (preformatted && c == '\n') {
                lineBreak();
                continue;
            }
            if (preformatted && c == '\r')
                continue;
            // Breaks are written first, so atLineStart sees the new '\n' and the held space is
            // dropped instead of indenting the line.
            flushBreaks();
            if (pendingSpace_ && !atLineStart())
                out_ += ' ';
            pendingSpace_ = false;
            out_ += c;
        }
    }
    // Each call adds one break, so two <br> in a row make a blank line. Before the first text
    // nothing is counted, so the result does not open with blank lines.
    void lineBreak()
    {
        pendingSpace_ = false;
        if (out_.empty() && breaks_ == 0)
            return;
        ++breaks_;
    }
    // Starts a new line unless one is already pending (list items, table rows).
    void newLine()
    {
        pendingSpace_ = false;
        if (!out_.empty())
            breaks_ = std::max(breaks_, 1);
    }
    // Takes the maximum, not a sum: "</p><p>" asks for two breaks twice and still gets one blank
    // line.
    void paragraph()
    {
        pendingSpace_ = false;
        if (!out_.empty())
            breaks_ = std::max(breaks_, 2);
    }
    // Breaks and a space still pending are left out, so they do not trail the text.
    std::string finish() { return out_; }

private:
    bool atLineStart() const { return out_.empty() || out_.back() == '\n'; }
    void flushBreaks()
    {
        // Two line feeds are the most written at once, so five pending breaks still show as one
        // blank line.
        if (breaks_ > 0 && !out_.empty()) {
            out_.append(static_cast<size_t>(std::min(breaks_, 2)), '\n');
        }
        breaks_ = 0;
    }
    std::string out_;
    int breaks_ = 0;
    bool pendingSpace_ = false;
};

// Splits the text into styled blocks as the tags open and close them.
class BlockBuilder {
public:
    // Closes the open block first; one without text is discarded, so nested tags such as
    // "<div><p>" add no empty block.
    void start(HtmlBlock::Kind kind)
    {
        finish();
        current_.kind = kind;
    }
    // Counts nesting, so in "<b><strong>x</strong>y</b>" the y is still bold. A stray closing tag
    // stops at 0. A new block does not reset the count, so bold left open carries on into it.
    void setBold(bool opening) { bold_ = std::max(0, bold_ + (opening ? 1 : -1)); }
    void text(std::string_view piece, bool preformatted)
    {
        for (char c : piece) {
            if (c == '\r')
                continue;
            if (!preformatted && isSpace(c)) {
                pendingSpace_ = true;
                continue;
            }
            // Only preformatted text gets here, since elsewhere '\n' was taken as white space
            // above. Repeated breaks are all kept, unlike in TextBuilder.
            if (c == '\n') {
                lineBreak();
                continue;
            }
            // A collapsed space belongs to the text before it (plain before bold stays plain).
            if (pendingSpace_ && !empty() && lastChar() != '\n')
                current_.runs.back().text += ' ';
            pendingSpace_ = false;
            append(c);
        }
    }
    void lineBreak()
    {
        pendingSpace_ = false;
        if (!empty())
            append('\n');
    }
    // Closes the last block and moves the list out, so this is the final call on a builder.
    std::vector<HtmlBlock> done()
    {
        finish();
        return std::move(blocks_);
    }

private:
    bool empty() const { return current_.runs.empty(); }
    // Needs at least one run. A run is created by append, which adds a character at once, so
    // back() has something to return.
    char lastChar() const { return current_.runs.back().text.back(); }
    void append(char c)
    {
        // A new run begins only where boldness changes, so neighbouring runs differ in style.
        if (current_.runs.empty() || current_.runs.back().bold != (bold_ > 0))
            current_.runs.push_back({{}, bold_ > 0});
        current_.runs.back().text += c;
    }
    void finish()
    {
        // Trailing line breaks carry nothing.
        while (!current_.runs.empty()) {
            std::string& last = current_.runs.back().text;
            while (!last.empty() && last.back() == '\n')
                last.pop_back();
            if (!last.empty())
                break;
            current_.runs.pop_back();
        }
        if (!current_.runs.empty())
            blocks_.push_back(std::move(current_));
        // Gives the moved-from block a defined state again and resets its kind to the default.
        current_ = HtmlBlock{};
        pendingSpace_ = false;
    }
    HtmlBlock current_;
    std::vector<HtmlBlock> blocks_;
    int bold_ = 0;
    bool pendingSpace_ = false;
};

HtmlBlock::Kind blockKind(const std::string& tag)
{
    if (tag == "h1")
        return HtmlBlock::Kind::Heading1;
    if (tag == "h2")
        return HtmlBlock::Kind::Heading2;
    // h3 to h6 share one kind. The digit test also keeps "hr" out, which falls through to
    // Paragraph.
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '3' && tag[1] <= '6')
        return HtmlBlock::Kind::Heading3;
    if (tag == "li")
        return HtmlBlock::Kind::ListItem;
    return HtmlBlock::Kind::Paragraph;
}

} // namespace

// Joins the runs without their bold marks; line breaks inside the block remain as '\n'.
std::string HtmlBlock::text() const
{
    std::string out;
    for (const HtmlRun& run : runs)
        out += run.text;
    return out;
}

HtmlText extractHtmlText(std::string_view html)
{
    HtmlText page;
    TextBuilder builder;
    BlockBuilder blocks;
    std::string skipUntil;  // inside <script>, <style>, <title>: the closing tag we wait for
    std::string titleText;
    int preDepth = 0;
    bool inLink = false;
    HtmlLink link;
    size_t i = 0;
    // Feeds the open link and both builders the same decoded text, which keeps the plain text and
    // the blocks in step.
    auto emitText = [&](std::string_view raw) {
        std::string decoded = decodeEntities(raw);
        if (inLink)
            link.text += decoded;
        builder.text(decoded, preDepth > 0);
        blocks.text(decoded, preDepth > 0);
    };
    while (i < html.size()) {
        size_t open = html.find('<', i);
        if (open == std::string_view::npos)
            open = html.size();
        // Script and style content is dropped here, while title text is gathered in pieces, since
        // a '<' inside it splits it.
        if (skipUntil.empty()) {
            emitText(html.substr(i, open - i));
        } else if (skipUntil == "title") {
            titleText += html.substr(i, open - i);
        }
        if (open >= html.size())
            break;
        // Tested before the search for '>', because a comment may contain that character. An
        // unclosed comment swallows the rest of the input.
        if (html.compare(open, 4, "<!--") == 0) {
            size_t close = html.find("-->", open + 4);
            i = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        size_t close = html.find('>', open);
        if (close == std::string_view::npos) {
            // A lone '<' is text.
            if (skipUntil.empty())
                emitText(html.substr(open));
            break;
        }
        std::string_view inside = html.substr(open + 1, close - open - 1);
        i = close + 1;
        bool closing = !inside.empty() && inside[0] == '/';
        std::string_view nameView = closing ? inside.substr(1) : inside;
        size_t nameEnd = 0;
        // Stopping at '/' makes "<br/>" give the name "br".
        while (nameEnd < nameView.size() && !isSpace(nameView[nameEnd]) && nameView[nameEnd] != '/')
            ++nameEnd;
        std::string name = lower(nameView.substr(0, nameEnd));
        // In "a < b > c" the space leaves the name empty, so "< b >" is kept as text. "<!DOCTYPE
        // html>" gives "!doctype", which does not start with a letter, and is dropped.
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            if (name.empty() && skipUntil.empty() && !(inside.size() && (inside[0] == '!' || inside[0] == '?')))
                emitText(html.substr(open, close - open + 1));
            continue;
        }
        // While skipping, only the matching closing tag counts, so markup inside a script changes
        // no state.
        if (!skipUntil.empty()) {
            if (closing && name == skipUntil) {
                if (skipUntil == "title")
                    page.title = decodeEntities(titleText);
                skipUntil.clear();
            }
            continue;
        }
        if (!closing && (name == "script" || name == "style" || name == "title")) {
            skipUntil = name;
            continue;
        }
        if (name == "br") {
            builder.lineBreak();
            blocks.lineBreak();
        } else if (name == "b" || name == "strong") {
            blocks.setBold(!closing);
        } else if (name == "a") {
            if (!closing) {
                inLink = true;
                link = HtmlLink{{}, attribute(inside, "href")};
            } else if (inLink) {
                inLink = false;
                // An anchor without href stays ordinary text. The link is stored before its mark
                // is written, so the numbers start at 1: the first link is followed by " [1]",
                // which refers to links[0].
                if (!link.href.empty()) {
                    page.links.push_back(link);
                    builder.text(" [" + std::to_string(page.links.size()) + "]", false);
                    blocks.text(" [" + std::to_string(page.links.size()) + "]", false);
                }
            }
        } else if (isBlockTag(name)) {
            // The depth changes before the next text is read, so it decides how that text treats
            // spaces.
            if (name == "pre")
                preDepth = std::max(0, preDepth + (closing ? -1 : 1));
            // A closing tag ends its block; what follows is a plain paragraph until the next tag.
            blocks.start(closing ? HtmlBlock::Kind::Paragraph : blockKind(name));
            if (name == "li" && !closing) {
                builder.newLine();
                // Only the plain text gets a bullet; in the blocks the ListItem kind carries that
                // meaning.
                builder.text("・", false);
            } else if (name == "li" || name == "tr" || name == "dt" || name == "dd") {
                builder.newLine();
            } else {
                builder.paragraph();
            }
        }
    }
    // A link still open at the end of the input is listed too, though without a number in the
    // text.
    if (inLink && !link.href.empty())
        page.links.push_back(link);
    // Link text was gathered raw, so it goes through a fresh TextBuilder: "  Our\n news " becomes
    // "Our news".
    for (HtmlLink& l : page.links) {
        TextBuilder tidy;
        tidy.text(l.text, false);
        l.text = tidy.finish();
    }
    TextBuilder tidyTitle;
    tidyTitle.text(page.title, false);
    page.title = tidyTitle.finish();
    page.text = builder.finish();
    page.blocks = blocks.done();
    return page;
}

// Tries the cases from most to least complete target: own scheme, then "//host", then "/path",
// then '#' or '?', then a relative name. The order matters, since "//host" also starts with '/'.
std::string resolveLink(std::string_view base, std::string_view href)
{
    std::string target(href);
    while (!target.empty() && isSpace(target.front()))
        target.erase(target.begin());
    while (!target.empty() && isSpace(target.back()))
        target.pop_back();
    if (target.empty() || !url_text::scheme(target).empty())
        return target;
    std::string baseScheme = url_text::scheme(base);
    // With base "help/index.html", "faq.html" becomes "help/faq.html", while a bare '#' or '?'
    // link returns the base itself. A base without a slash adds no folder.
    if (baseScheme.empty()) {
        // A local page: a link relative to its folder.
        if (target.front() == '/' || target.front() == '#' || target.front() == '?')
            return target.front() == '/' ? target : std::string(base);
        size_t slash = base.rfind('/');
        return std::string(slash == std::string_view::npos ? "" : base.substr(0, slash + 1)) + target;
    }
    if (target.rfind("//", 0) == 0)
        return baseScheme + ":" + target;
    size_t authorityStart = base.find("//");
    // The search starts behind "//" so that its slashes are not taken for the path. Without "//"
    // the path starts right after the colon; if no path is found, the whole base serves as origin.
    size_t pathStart = authorityStart == std::string_view::npos ? base.find(':') + 1 : base.find('/', authorityStart + 2);
    std::string origin(pathStart == std::string_view::npos ? base : base.substr(0, pathStart));
    if (target.front() == '/')
        return origin + target;
    std::string_view path = pathStart == std::string_view::npos ? std::string_view("/") : base.substr(pathStart);
    size_t cut = path.find_first_of("?#");
    std::string_view cleanPath = path.substr(0, cut);
    // For the base path "/dir/page?q=1#top", "#end" keeps the query and gives "/dir/page?q=1#end",
    // while "?q=2" replaces it and gives "/dir/page?q=2".
    if (target.front() == '#' || target.front() == '?')
        return origin + std::string(target.front() == '#' ? path.substr(0, path.find('#')) : cleanPath) + target;
    // Uses the path without its query, so a slash in the query is not taken for a folder:
    // "/dir/page" and "x.html" give "/dir/x.html". With no slash, npos + 1 wraps to 0 and the
    // prefix is empty.
    size_t slash = cleanPath.rfind('/');
    return origin + std::string(cleanPath.substr(0, slash + 1)) + target;
}

#pragma once

#include <string>
#include <string_view>
#include <vector>

// The readable text of an HTML page, as the in-game web view shows it.
struct HtmlLink {
    std::string text;
    std::string href;
};

// A piece of a block's text, bold inside <b> or <strong>.
struct HtmlRun {
    std::string text;
    bool bold = false;
};

// A paragraph, heading or list item; white space collapsed, <br> kept as "\n".
struct HtmlBlock {
    enum class Kind { Paragraph, Heading1, Heading2, Heading3, ListItem };
    Kind kind = Kind::Paragraph;
    std::vector<HtmlRun> runs;
    std::string text() const;
};

struct HtmlText {
    std::string title;
    // Paragraphs separated by a blank line, line breaks kept, runs of white space collapsed
    // outside <pre>. Each link's text is followed by its number in brackets: "terms [1]".
    std::string text;
    std::vector<HtmlLink> links;
    // The same text as blocks, for styled display (h4–h6 read as h3).
    std::vector<HtmlBlock> blocks;
};

// Tolerant of broken markup: unclosed tags and unknown entities pass through as text.
HtmlText extractHtmlText(std::string_view html);

// `href` made absolute against the page address `base` (a URL, or a local file path).
std::string resolveLink(std::string_view base, std::string_view href);

#pragma once

#include <string>
#include <string_view>
#include <vector>

// The readable text of an HTML page, as the in-game web view shows it.
struct HtmlLink {
    std::string text;
    std::string href;
};

struct HtmlText {
    std::string title;
    // Paragraphs separated by a blank line, line breaks kept, runs of white space collapsed
    // outside <pre>. Each link's text is followed by its number in brackets: "terms [1]".
    std::string text;
    std::vector<HtmlLink> links;
};

// Tolerant of broken markup: unclosed tags and unknown entities pass through as text.
HtmlText extractHtmlText(std::string_view html);

// `href` made absolute against the page address `base` (a URL, or a local file path).
std::string resolveLink(std::string_view base, std::string_view href);

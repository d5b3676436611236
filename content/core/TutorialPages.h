#pragma once

#include "content/core/Canvas.h"
#include "content/core/Manifest.h"
#include "content/core/TextPainter.h"

#include <map>
#include <string>
#include <vector>

namespace content {

// One explanation page: a heading and a few short lines.
struct TutorialPage {
    std::string heading;
    std::vector<std::string> lines;
};

// "tutorials.txt": a file name line, its heading, its lines; a blank line ends a page.
std::map<std::string, TutorialPage> parseTutorialPages(const std::string& text, const std::string& sourceName);

// Gives every "tutorial_*" picture its page (style "page", the text as caption lines);
// a tutorial picture without a page, or a page without its picture, is an error.
void applyTutorialPages(std::vector<PictureEntry>& pictures, const std::map<std::string, TutorialPage>& pages);

// Draws a page whose caption holds the heading and the lines, one a line.
void paintTutorialPage(Canvas& c, TextPainter& text, const std::string& caption);

} // namespace content

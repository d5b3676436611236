/*
 * Reads the tutorial texts, attaches them to their pictures and paints the pages. The text travels
 * in the caption: applyTutorialPages joins heading and lines with newlines, and paintTutorialPage
 * splits them again, taking the first line as the heading. Both ends must therefore agree on this
 * order. Mistakes in the source text are reported as ContentError.
 */
#include "content/core/TutorialPages.h"

#include "content/core/ContentError.h"

#include <algorithm>
#include <sstream>

namespace content {

namespace {

constexpr Rgba kInk{60, 40, 20, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kFrame{150, 110, 60, 255};

bool isTutorialPicture(const std::string& name)
{
    return name.rfind("tutorial_", 0) == 0;
}

// Left-aligned text, made smaller only when it would not fit the width.
void drawLeft(Canvas& c, TextPainter& text, const std::string& line, float x, float top, int maxWidth, int size)
{
    Canvas picture = text.render(line, size, kInk);
    // Shrinks in steps of nine tenths, for example 20, 18, 16, 14, 12, 10. Text still too wide at
    // 10 is drawn as it is.
    while (picture.width() > maxWidth && size > 10) {
        size = size * 9 / 10;
        picture = text.render(line, size, kInk);
    }
    c.draw(picture, static_cast<int>(x), static_cast<int>(top));
}

} // namespace

std::map<std::string, TutorialPage> parseTutorialPages(const std::string& text, const std::string& sourceName)
{
    std::map<std::string, TutorialPage> pages;
    std::istringstream in(text);
    std::string line, name;
    int number = 0;
    // Closes the current page. A name without a heading has no lines either, so it fails the same
    // test. With no page open it does nothing, which lets several blank lines follow each other.
    auto finishPage = [&] {
        if (!name.empty() && pages[name].lines.empty())
            throw ContentError(sourceName + ": the page " + name + " has no lines");
        name.clear();
    };
    while (std::getline(in, line)) {
        ++number;
        // The carriage return must go before the blank test, or a blank line with a Windows ending
        // would count as text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Comment lines are skipped before the blank test, so a comment inside a page does not end
        // it.
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.empty()) {
            finishPage();
            continue;
        }
        if (name.empty()) {
            // emplace leaves an existing page untouched and returns false, which is how a repeated
            // name is noticed.
            if (!pages.emplace(line, TutorialPage{}).second)
                throw ContentError(sourceName + ":" + std::to_string(number) + ": the page " + line + " is given twice");
            name = line;
        } else if (pages[name].heading.empty()) {
            pages[name].heading = line;
        } else {
            pages[name].lines.push_back(line);
        }
    }
    // The last page may end with the file instead of a blank line.
    finishPage();
    return pages;
}

void applyTutorialPages(std::vector<PictureEntry>& pictures, const std::map<std::string, TutorialPage>& pages)
{
    size_t used = 0;
    for (PictureEntry& p : pictures) {
        if (!isTutorialPicture(p.name))
            continue;
        auto page = pages.find(p.name);
        if (page == pages.end())
            throw ContentError("tutorials.txt: no page for " + p.name);
        p.style = "page";
        p.caption = page->second.heading;
        for (const std::string& line : page->second.lines)
            p.caption += "\n" + line;
        ++used;
    }
    // Each counted picture has found a page, so with distinct picture names a lower count means a
    // page nobody claimed: 3 pages and 2 pictures throw.
    if (used != pages.size())
        throw ContentError("tutorials.txt: a page is not a tutorial picture of frames.txt");
}

void paintTutorialPage(Canvas& c, TextPainter& text, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    std::vector<std::string> lines;
    std::istringstream in(caption);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const float r = std::min(w, h) * 0.05f;
    c.fillRoundRect(0, 0, w, h, r, Canvas::vertical(0, h, {250, 242, 220, 255}, {236, 222, 190, 255}));
    c.strokeRoundRect(0, 0, w, h, r, 6, kFrame);
    // The heading band stays left of the window's page counter, which sits over the top right.
    const float bandWidth = w * 0.72f, bandHeight = h * 0.16f;
    c.fillRoundRect(w * 0.05f, h * 0.06f, bandWidth, bandHeight, 10, Canvas::solid(kFrame));
    // An empty caption still gets its frame and heading band, only without text.
    if (!lines.empty())
        text.drawCentered(c, lines[0], w * 0.05f + bandWidth / 2, h * 0.06f + bandHeight / 2, static_cast<int>(bandWidth * 0.92f),
                          static_cast<int>(bandHeight * 0.62f), kWhite);
    const float left = w * 0.08f;
    const int maxWidth = static_cast<int>(w * 0.84f);
    // On a 960 × 640 canvas this is min(44.8, 35.52), cut to 35, so the lines below start 35 * 1.9
    // = 66.5 apart.
    const int size = std::max(12, static_cast<int>(std::min(h * 0.07f, w * 0.037f)));
    float top = h * 0.32f;
    for (size_t i = 1; i < lines.size(); ++i) {
        drawLeft(c, text, lines[i], left, top, maxWidth, size);
        c.line(left, top + size * 1.45f, left + maxWidth, top + size * 1.45f, 1.5f, {214, 190, 150, 255});
        // Steps by the common size even when drawLeft shrank this line, which keeps the rows
        // evenly spaced.
        top += size * 1.9f;
    }
}

} // namespace content

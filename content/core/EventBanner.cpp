/*
 * Paints an event banner in layers: panel and border, two darkened bands, then the title, the kind
 * of event and the number captions. The layers blend over each other, so the text has to come
 * last.
 */
#include "content/core/EventBanner.h"

#include <span>

namespace content {

namespace {

// Where the page puts its numbers, counted from the top as the canvas does.
struct Caption {
    const char* text;
    float x, y;
};

} // namespace

void paintEventBanner(Canvas& c, TextPainter& text, const std::string& style, const std::string& caption)
{
    const float w = c.width(), h = c.height();
    // Any style without "raid" in it is painted as a ranking event.
    const bool raid = style.find("raid") != std::string::npos;
    const Rgba top = raid ? Rgba{150, 60, 70, 255} : Rgba{50, 80, 150, 255};
    const Rgba bottom = raid ? Rgba{60, 20, 30, 255} : Rgba{20, 30, 70, 255};
    const Rgba gold{255, 226, 140, 255};
    c.fillRoundRect(0, 0, w, h, 26, Canvas::vertical(0, h, top, bottom));
    c.strokeRoundRect(0, 0, w, h, 26, 5, gold);
    // The number band and the button band.
    c.fillRoundRect(20, 12, w - 40, 140, 16, Canvas::solid({0, 0, 0, 90}));
    // Anchored to the bottom edge, unlike the texts at fixed heights: on a banner 390 high it
    // spans 304 to 380.
    c.fillRoundRect(20, h - 86, w - 40, 76, 16, Canvas::solid({0, 0, 0, 70}));
    text.drawCentered(c, caption, w / 2, 215, static_cast<int>(w * 0.85f), 70, {255, 255, 255, 255}, 3, bottom);
    text.drawCentered(c, raid ? "協力ボスイベント" : "ランキングイベント", w / 2, 272, 400, 30, gold, 2, bottom);
    static const Caption kRaid[] = {{"出現ボス", 330, 30}, {"ポイント", 110, 94}, {"順位", 340, 94}};
    static const Caption kRanking[] = {{"総ダメージ", 250, 85}, {"ポイント", 250, 123}, {"順位", 60, 123}};
    // The spans give both arrays one type, so either list can grow on its own.
    for (const Caption& label : raid ? std::span<const Caption>(kRaid) : std::span<const Caption>(kRanking))
        text.drawCentered(c, label.text, label.x, label.y, 150, 28, gold, 2, bottom);
}

} // namespace content

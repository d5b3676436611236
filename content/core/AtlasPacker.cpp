#include "content/core/AtlasPacker.h"

#include "content/core/ContentError.h"
#include "content/core/PlistWriter.h"

#include <algorithm>
#include <numeric>

namespace content {

namespace {

constexpr int kGap = 2;

int powerOfTwoAtLeast(int v)
{
    int p = 1;
    while (p < v)
        p *= 2;
    return p;
}

std::string rect(int x, int y, int w, int h)
{
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) + "}}";
}

} // namespace

PackedAtlas packAtlas(const std::vector<std::pair<std::string, const Canvas*>>& frames, int maxWidth)
{
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return frames[a].second->height() > frames[b].second->height(); });

    PackedAtlas atlas;
    atlas.frames.resize(frames.size());
    int widest = 1;
    for (auto& [name, canvas] : frames)
        widest = std::max(widest, canvas->width() + 2 * kGap);
    // Start wide, then halve while a square of the halved width still holds twice the frames' area.
    long long area = 0;
    for (auto& [name, canvas] : frames)
        area += static_cast<long long>(canvas->width() + kGap) * (canvas->height() + kGap);
    int width = std::max(powerOfTwoAtLeast(maxWidth), powerOfTwoAtLeast(widest));
    while (width / 2 >= std::max(widest, 64) && static_cast<long long>(width / 2) * (width / 2) >= area * 2)
        width /= 2;

    int x = kGap, y = kGap, shelf = 0;
    for (size_t i : order) {
        const Canvas& c = *frames[i].second;
        if (x + c.width() + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        atlas.frames[i] = {frames[i].first, x, y, c.width(), c.height()};
        x += c.width() + kGap;
        shelf = std::max(shelf, c.height());
    }
    int height = std::max(powerOfTwoAtLeast(y + shelf + kGap), 64);
    atlas.texture = Canvas(width, height);
    for (size_t i = 0; i < frames.size(); ++i)
        atlas.texture.draw(*frames[i].second, atlas.frames[i].x, atlas.frames[i].y);
    return atlas;
}

std::string atlasPlist(const PackedAtlas& atlas, const std::string& textureFileName)
{
    std::vector<const PackedFrame*> sorted;
    for (auto& f : atlas.frames)
        sorted.push_back(&f);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });

    PlistWriter w;
    w.beginDict();
    w.key("frames");
    w.beginDict();
    for (const PackedFrame* f : sorted) {
        w.key(f->name);
        w.beginDict();
        w.key("frame");
        w.string(rect(f->x, f->y, f->width, f->height));
        w.key("offset");
        w.string("{0,0}");
        w.key("rotated");
        w.boolean(false);
        w.key("sourceColorRect");
        w.string(rect(0, 0, f->width, f->height));
        w.key("sourceSize");
        w.string("{" + std::to_string(f->width) + "," + std::to_string(f->height) + "}");
        w.endDict();
    }
    w.endDict();
    w.key("metadata");
    w.beginDict();
    w.key("format");
    w.integer(3);
    w.key("realTextureFileName");
    w.string(textureFileName);
    w.key("size");
    w.string("{" + std::to_string(atlas.texture.width()) + "," + std::to_string(atlas.texture.height()) + "}");
    w.key("textureFileName");
    w.string(textureFileName);
    w.endDict();
    w.endDict();
    return w.finish();
}

} // namespace content

/*
 * Packs images into one texture and describes their places in a plist. packAtlas tries a range of
 * texture widths with shelve, repeats the best layout into the result and draws the images there.
 * atlasPlist then writes the same rectangles, so the texture and its description agree.
 */
#include "content/core/AtlasPacker.h"

#include "content/core/ContentError.h"
#include "content/core/PlistWriter.h"

#include <algorithm>
#include <numeric>

namespace content {

namespace {

// Pixels left between frames and along the texture edges.
constexpr int kGap = 2;
constexpr int kMaxSide = 4096;

// Next multiple of step for non-negative v: with step 64, 65 becomes 128 and 64 stays 64.
int roundUp(int v, int step)
{
    return (v + step - 1) / step * step;
}

std::string rect(int x, int y, int w, int h)
{
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) + "}}";
}

} // namespace

namespace {

// Shelves of one texture width: the frames in the given order, left to right, a new shelf
// when one is full. Returns the height used.
int shelve(const std::vector<std::pair<std::string, const Canvas*>>& frames, const std::vector<size_t>& order, int width,
           std::vector<PackedFrame>& placed)
{
    int x = kGap, y = kGap, shelf = 0;
    for (size_t i : order) {
        const Canvas& c = *frames[i].second;
        // The right-hand gap must fit too: at x 40 in a width of 64, a 30 pixel frame needs 72 and
        // starts a new shelf.
        if (x + c.width() + kGap > width) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        // Stored under the frame's input index, not its place in order, so placed stays parallel
        // to frames.
        placed[i] = {frames[i].first, x, y, c.width(), c.height()};
        x += c.width() + kGap;
        shelf = std::max(shelf, c.height());
    }
    return y + shelf + kGap;
}

} // namespace

PackedAtlas packAtlas(const std::vector<std::pair<std::string, const Canvas*>>& frames, int maxWidth)
{
    // Sorts indices, tallest first, so frames of similar height share a shelf. The stable sort
    // keeps input order among equal heights.
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return frames[a].second->height() > frames[b].second->height(); });

    PackedAtlas atlas;
    atlas.frames.resize(frames.size());
    // Counts the gap on both sides, so even the widest frame fits on a shelf. It may raise the
    // limit above maxWidth.
    int widest = 1;
    for (auto& [name, canvas] : frames)
        widest = std::max(widest, canvas->width() + 2 * kGap);
    // Textures are sampled clamped and without mipmaps, so any size works: try widths in
    // steps of 64 up to the limit and keep the smallest texture (the first of equal ones).
    const int limit = std::max(maxWidth, widest);
    long long best = -1;
    int bestWidth = limit;
    std::vector<PackedFrame> trial(frames.size());
    for (int width = std::min(limit, roundUp(std::max(widest, 64), 64)); width <= limit; width += 64) {
        const int height = roundUp(shelve(frames, order, width, trial), 4);
        const long long area = static_cast<long long>(width) * height;
        // Narrow and tall is only taken while every GL profile still accepts the height.
        if ((best < 0 || area < best) && (height <= kMaxSide || width == limit)) {
            best = area;
            bestWidth = width;
        }
        // Makes the limit itself the last width tried when the steps miss it: with limit 1000,
        // after 960 width becomes 936 and the loop's 64 brings it to 1000.
        if (width + 64 > limit && width != limit)
            width = limit - 64;
    }
    // The layout is run again because trial holds the last width tried, not the best one.
    const int height = std::max(roundUp(shelve(frames, order, bestWidth, atlas.frames), 4), 4);
    atlas.texture = Canvas(bestWidth, height);
    for (size_t i = 0; i < frames.size(); ++i)
        atlas.texture.draw(*frames[i].second, atlas.frames[i].x, atlas.frames[i].y);
    return atlas;
}

std::string atlasPlist(const PackedAtlas& atlas, const std::string& textureFileName)
{
    // Sorting pointers by name makes the order of entries independent of the input order and
    // leaves atlas.frames untouched.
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
        // Frames are packed whole and upright, so the offset is zero and the source size equals
        // the frame size.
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

#pragma once

#include "engine/Label.h"
#include "engine/Node.h"

#include <map>
#include <memory>
#include <string>

namespace engine {

class Texture;

// A bitmap font from a text ".fnt" descriptor and its page pictures.
struct BitmapFont {
    BitmapFont();
    ~BitmapFont();
    struct Glyph {
        Rect rect;  // in the page, pixels, y down
        float xOffset = 0, yOffset = 0, xAdvance = 0;
        int page = 0;
    };
    float lineHeight = 0;
    float base = 0;
    std::map<uint32_t, Glyph> glyphs;
    std::map<uint64_t, float> kerning;
    std::vector<RefPtr<Texture>> pages;

    // Parsed once per file and kept; none when the descriptor or a page cannot be read.
    static std::shared_ptr<const BitmapFont> load(const std::string& fntFile);
    static void purgeCache();
};

// Text drawn from a bitmap font: one quad a glyph, tinted by the node colour. "\n" breaks
// lines; glyphs missing from the font are skipped.
class LabelBMFont : public Node {
public:
    LabelBMFont();
    static LabelBMFont* create(const std::string& text, const std::string& fntFile,
                               TextHAlignment alignment = TextHAlignment::Left);

    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    void setAlignment(TextHAlignment alignment);

    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "LabelBMFont"; }
    std::string displayedText() const override { return text_; }

private:
    struct Placed {
        Rect quad;  // node space
        const BitmapFont::Glyph* glyph;
    };
    void relayout();

    std::shared_ptr<const BitmapFont> font_;
    std::string text_;
    TextHAlignment alignment_ = TextHAlignment::Left;
    std::vector<Placed> placed_;
};

} // namespace engine

#pragma once

#include "engine/Sprite.h"
#include "engine/render/TextLayout.h"

#include <string>

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

// TrueType text. The layout (line breaks, measured size) is computed at once from the real
// font, with or without GL; the pixels are drawn on the first draw after a change.
//
// Content size: a box dimension that is 0 takes the measured size, so a width-only box grows
// to the height its lines need. Without an outline the text is drawn white and tinted by the
// node colour; with one, fill and outline colours are baked into the texture.
class Label : public Sprite {
public:
    Label();
    // None when no font file can be opened at all.
    static Label* create(const std::string& text, const std::string& fontName, float fontSize,
                         const Size& dimensions = {}, TextHAlignment hAlignment = TextHAlignment::Left,
                         TextVAlignment vAlignment = TextVAlignment::Top);

    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    void setFontName(const std::string& name);
    const std::string& fontName() const { return fontName_; }
    void setFontSize(float size);
    float fontSize() const { return fontSize_; }
    void setDimensions(const Size& dimensions);
    const Size& dimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlignment alignment);
    void setVerticalAlignment(TextVAlignment alignment);
    TextHAlignment horizontalAlignment() const { return hAlignment_; }
    TextVAlignment verticalAlignment() const { return vAlignment_; }

    // Bold glyphs (the font's own emboldening), measured and drawn alike.
    void setBold(bool bold);
    bool isBold() const { return bold_; }

    // Width 0 removes the outline.
    void enableOutline(const Color3B& color, int width);
    void disableOutline() { enableOutline(outlineColor_, 0); }
    int outlineWidth() const { return outlineWidth_; }
    const Color3B& outlineColor() const { return outlineColor_; }

    void setColor(const Color3B& color) override;

    const TextLayout& layout() const { return layout_; }
    size_t lineCount() const { return layout_.lines.size(); }

    void draw(Renderer& renderer, const Transform& world) override;
    std::string kindName() const override { return "Label"; }
    std::string displayedText() const override { return text_; }
    std::string displayedImageName() const override { return {}; }

protected:
    Color3B drawColor() const override { return outlineWidth_ > 0 ? Color3B::white() : color(); }

private:
    bool relayout();
    void rasterize();

    std::string text_;
    std::string fontName_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::Left;
    TextVAlignment vAlignment_ = TextVAlignment::Top;
    bool bold_ = false;
    int outlineWidth_ = 0;
    Color3B outlineColor_ = Color3B::black();
    TextLayout layout_;
    bool pixelsDirty_ = true;
};

} // namespace engine

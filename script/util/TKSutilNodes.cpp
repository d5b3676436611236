/*
 * Wraps actions in eases and lays out texts as rows of sprites. The row functions turn each byte
 * of the text into a frame name, get a sprite for it, place it and add it to the node. Numbers are
 * first written in decimal, so a negative one also needs a frame for its minus sign.
 */
#include "script/util/TKSutil.h"

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/actions/Eases.h"

#include <cmath>
#include <cstdio>

engine::ActionInterval* TKSutil::easingCreater(const std::string& type, const std::string& ease, engine::ActionInterval* action)
{
    using namespace engine;
    // A null action is the one case that returns null; with an action the result can be run as it
    // is.
    if (!action) return nullptr;
    const bool in = ease == "easeIn", out = ease == "easeOut", inOut = ease == "easeInOut";
    ActionInterval* eased = nullptr;
    if (type == "Quad" || type == "Quadratic") {
        // The quadratic names use the sine eases, and a name that is none of the three leaves
        // eased null.
        if (in) eased = EaseSineIn::create(action);
        else if (out) eased = EaseSineOut::create(action);
        else if (inOut) eased = EaseSineInOut::create(action);
    } else if (type == "Expo") {
        if (in) eased = EaseExponentialIn::create(action);
        else if (out) eased = EaseExponentialOut::create(action);
        else if (inOut) eased = EaseExponentialInOut::create(action);
    } else if (type == "Cubic" || type == "Circ" || type == "Circular" || type == "Quart" || type == "Quartic" ||
               type == "Quint" || type == "Quintic") {
        // The rate is the exponent of the ease: 2 for the Cubic and Circ names, 4 for the Quart
        // and Quint ones.
        const float rate = (type == "Cubic" || type == "Circ" || type == "Circular") ? 2.0f : 4.0f;
        if (out) eased = EaseOut::create(action, rate);
        else if (inOut) eased = EaseInOut::create(action, rate);
        else eased = EaseIn::create(action, rate);
    } else if (type == "Back") {
        if (out) eased = EaseBackOut::create(action);
        else if (inOut) eased = EaseBackInOut::create(action);
        else eased = EaseBackIn::create(action);
    }
    return eased ? eased : action;
}

namespace {

engine::Sprite* characterSprite(const std::string& format, unsigned char c)
{
    char name[256];
    // The format must take exactly one int, as %c or %d do. Names longer than 255 characters are
    // cut.
    std::snprintf(name, sizeof name, format.c_str(), static_cast<int>(c));
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name);
    return sprite ? sprite : engine::Sprite::create();
}

void place(engine::Sprite* sprite, engine::Vec2 at, float scaleX, float scaleY)
{
    sprite->setPosition(at);
    if (scaleX != 1.0f) sprite->setScaleX(scaleX);
    if (scaleY != 1.0f) sprite->setScaleY(scaleY);
}

} // namespace

engine::Vec2 TKSutil::addStrImg(engine::Node* node, const std::string& text, const std::string& format, engine::Vec2 start,
                                int width, float scale, int firstTag, int alignment)
{
    engine::Vec2 p = start;
    if (!node) return p;
    const int length = static_cast<int>(text.size());
    if (alignment == kAlignRight) {
        // step is the move owed to the next character, so the last character of the text stays at
        // start. With width 20 and start x 100, the text 1.5 puts 5 at 100, the point at 85 (ceil
        // of -15.38) and 1 at 71 (floor of -13.33).
        float step = 0;
        for (int k = 0; k < length; ++k) {
            unsigned char c = static_cast<unsigned char>(text[length - 1 - k]);
            if (c == '.') {
                p.x += std::ceil(-width / 1.3);
                step = static_cast<float>(std::floor(-width / 1.5));
            } else {
                p.x += step;
                step = static_cast<float>(-width);
            }
            engine::Sprite* sprite = characterSprite(format, c);
            place(sprite, p, scale, scale);
            // Tags rise from the last character to the first, beginning at firstTag itself.
            node->addChild(sprite, 0, firstTag + k);
        }
    } else if (alignment == kAlignLeft) {
        for (int i = 0; i < length; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            // The move comes before placing, so nothing sits at start. With width 20 and start x
            // 100, the text 1.5 lands at 120, 136 and 156.
            p.x += c == '.' ? static_cast<float>(std::ceil(width / 1.3)) : static_cast<float>(width);
            engine::Sprite* sprite = characterSprite(format, c);
            place(sprite, p, scale, scale);
            // Tags fall from left to right and end at firstTag + 1, so three characters get
            // firstTag + 3, + 2 and + 1. The right-aligned row starts one lower.
            node->addChild(sprite, 0, firstTag + (length - i));
        }
    }
    return p;
}

engine::Vec2 TKSutil::addNumStr(engine::Node* node, int number, const std::string& format, engine::Vec2 start, int width,
                                float scale, int firstTag, int alignment)
{
    return addStrImg(node, std::to_string(number), format, start, width, scale, firstTag, alignment);
}

void TKSutil::addNumStrWithColor(engine::Node* node, int number, const std::string& format, engine::Vec2 point, float width,
                                 float scaleX, float scaleY, engine::Color3B color)
{
    if (!node) return;
    const std::string digits = std::to_string(number);
    const int length = static_cast<int>(digits.size());
    for (int i = length - 1; i >= 0; --i) {
        engine::Sprite* sprite = characterSprite(format, static_cast<unsigned char>(digits[i]));
        // Measured from point each time, so fractional widths add up no rounding: 305 at x 100
        // with width 12.5 puts 5 at 100, 0 at 87.5 and 3 at 75.
        place(sprite, {point.x - width * static_cast<float>(length - 1 - i), point.y}, scaleX, scaleY);
        sprite->setColor(color);
        node->addChild(sprite);
    }
}

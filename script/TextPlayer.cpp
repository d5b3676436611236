/*
 * Builds the message window of a story from its JSON layout: background, face, message text, name
 * label and waiting icons. The layout is read completely before any child is created, so a missing
 * key fails without a half-built window. Children are placed from the layer's centre with y
 * upwards, while the layout counts from the upper left corner with y downwards.
 */
#include "script/TextPlayer.h"

#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "script/AnimationIcon.h"
#include "script/ImageLayer.h"
#include "script/ScriptParams.h"
#include "script/StoryFiles.h"
#include "script/util/TKSutil.h"

namespace {

// Layout of one text box, in the layout's own units; the paddings run from the layer's upper left
// corner.
struct Box {
    int width, height, fontSize, border, paddingLeft, paddingTop;
    engine::Color3B color, borderColor;
};

// The box keys shared by the message and the name label. "border" alone is optional.
Box readBox(script_params::Required& need, const rapidjson::Value& object)
{
    Box box{};
    box.width = need.integer(object, "width");
    box.height = need.integer(object, "height");
    box.fontSize = need.integer(object, "fontSize");
    box.color = TKSutil::string2RGB(need.text(object, "fontColor"));
    box.border = script_params::integer(object, "border", 0);
    box.borderColor = TKSutil::string2RGB(need.text(object, "borderColor"));
    box.paddingLeft = need.integer(object, "paddingLeft");
    box.paddingTop = need.integer(object, "paddingTop");
    return box;
}

engine::Label* makeLabel(const Box& box, int hw, int hh, int z, engine::Node* parent)
{
    engine::Label* label = engine::Label::create("", TextPlayer::kFont, static_cast<float>(box.fontSize),
                                                 {static_cast<float>(box.width), static_cast<float>(box.height)});
    if (!label) return nullptr;
    label->setColor(box.color);
    label->setAnchorPoint({0, 1});
    // The label is anchored at its upper left corner. In a layer of 800 by 200, hw is 400 and hh
    // 100, so paddings of 20 and 10 give (-380, 90).
    label->setPosition({static_cast<float>(-hw + box.paddingLeft), static_cast<float>(hh - box.paddingTop)});
    if (box.border > 0) label->enableOutline(box.borderColor, box.border);
    parent->addChild(label, z);
    return label;
}

engine::Sprite* frameOrFile(const std::string& name)
{
    // A frame already in the cache wins over a file of the same name.
    if (engine::SpriteFrameCache::shared().hasSpriteFrame(name)) return engine::Sprite::createWithSpriteFrameName(name);
    return storyPicture(name);
}

} // namespace

TextPlayer* TextPlayer::create()
{
    return engine::makeAutoreleased<TextPlayer>();
}

bool TextPlayer::initWithJson(const rapidjson::Value& layer, engine::Size stage, const rapidjson::Value* icons)
{
    script_params::Required need;
    playerId_ = need.text(layer, "id");
    need.text(layer, "fontName"); // every label uses the game font
    int x = need.integer(layer, "x"), y = need.integer(layer, "y");
    // Whole-number halves: a width of 801 gives 400.
    int hw = need.integer(layer, "layerWidth") / 2, hh = need.integer(layer, "layerHeight") / 2;
    Box message = readBox(need, layer);
    alreadyFontColor_ = TKSutil::string2RGB(need.text(layer, "alreadyFontColor"));
    const rapidjson::Value& background = need.object(layer, "background");
    std::string backgroundImage = need.text(background, "image");
    int bx = 0, by = 0;
    // The offsets are required only when there is a picture to place.
    if (!backgroundImage.empty()) {
        bx = need.integer(background, "x");
        by = need.integer(background, "y");
    }
    Box name = readBox(need, need.object(layer, "label"));
    const rapidjson::Value& face = need.object(layer, "face");
    std::string faceId = need.text(face, "id");
    int fw = need.integer(face, "width"), fh = need.integer(face, "height");
    int fx = need.integer(face, "x"), fy = need.integer(face, "y");
    int ix = 0, iy = 0;
    if (icons) {
        const rapidjson::Value& icon = need.object(layer, "icon");
        ix = need.integer(icon, "x");
        iy = need.integer(icon, "y");
    }
    // The one check for all the keys read above; playerId_ and alreadyFontColor_ are already set
    // when it fails.
    if (!need.ok) return false;

    // Turns the layer's upper left corner into a centre measured from the middle of the stage. On
    // a 960 by 640 stage, an 800 by 200 layer at (80, 430) lands at (0, -210).
    setPosition({static_cast<float>(x + hw - stage.width * 0.5), static_cast<float>(stage.height * 0.5 - hh - y)});
    fontColor_ = message.color;
    textField_ = makeLabel(message, hw, hh, 11, this);
    if (!backgroundImage.empty()) {
        // A picture that cannot be loaded is left out and the window still works without it.
        if (engine::Sprite* sprite = frameOrFile(backgroundImage)) {
            engine::Size size = sprite->contentSize();
            sprite->setPosition({-hw + size.width * 0.5f + bx, hh - size.height * 0.5f - by});
            addChild(sprite, 0);
        }
    }
    labelField_ = makeLabel(name, hw, hh, 12, this);
    faceImage_ = ImageLayer::create();
    faceImage_->setLayerId(faceId);
    faceImage_->setUseLayer(true);
    faceImage_->setPosition({static_cast<float>(-hw + fw / 2 + fx), static_cast<float>(hh - fh / 2 - fy)});
    addChild(faceImage_, 10);
    if (icons && icons->IsArray()) {
        iconArea_ = engine::Node::create();
        addChild(iconArea_, 13);
        for (const rapidjson::Value& definition : icons->GetArray()) {
            AnimationIcon* icon = AnimationIcon::setupIcon(definition);
            if (!icon) continue;
            engine::Size size = icon->getIconSize();
            // The offset of the icon's centre is truncated before use: ix 10 and width 25 give 22,
            // not 22.5.
            icon->setPosition({static_cast<float>(-hw + static_cast<int>(ix + size.width * 0.5)),
                               static_cast<float>(hh - static_cast<int>(iy + size.height * 0.5))});
            // Icons start hidden; waitIconVisible shows them by name.
            icon->setVisible(false);
            iconArea_->addChild(icon);
        }
    }
    return textField_ != nullptr && labelField_ != nullptr;
}

// Shows and enables the icons with this name and turns the others off, so an empty name hides them
// all. Without an icon list there is no iconArea_ and nothing happens.
void TextPlayer::waitIconVisible(const std::string& name)
{
    if (!iconArea_) return;
    for (engine::Node* child : iconArea_->children()) {
        auto* icon = dynamic_cast<AnimationIcon*>(child);
        if (!icon) continue;
        bool on = !name.empty() && icon->getName() == name;
        icon->setVisible(on);
        icon->setEnabled(on);
    }
}

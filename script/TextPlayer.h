#pragma once

#include "engine/Geometry.h"
#include "engine/Label.h"
#include "engine/Node.h"

#include <rapidjson/document.h>

#include <string>

class ImageLayer;

// One message window of the story stage: background, typed message, speaker name, face
// picture and the wait icons.
class TextPlayer : public engine::Node {
public:
    static constexpr const char* kFont = "fonts/MTLmr3m.ttf";

    static TextPlayer* create();

    // Builds the layer from one "textLayer" element. False when a member is missing or has the
    // wrong type; the layer is then unusable. `icons` may be none (no icon area).
    bool initWithJson(const rapidjson::Value& layer, engine::Size stage, const rapidjson::Value* icons);
    // Shows and starts the named icon, hides and stops the others; "" hides all.
    void waitIconVisible(const std::string& name);

    const std::string& getPlayerId() const { return playerId_; }
    void setPlayerId(const std::string& id) { playerId_ = id; }
    engine::Label* getTextField() const { return textField_; }
    engine::Label* getLabelField() const { return labelField_; }
    ImageLayer* getFaceImage() const { return faceImage_; }
    engine::Color3B getFontColor() const { return fontColor_; }
    void setFontColor(engine::Color3B color) { fontColor_ = color; }
    engine::Color3B getAlreadyFontColor() const { return alreadyFontColor_; }
    void setAlreadyFontColor(engine::Color3B color) { alreadyFontColor_ = color; }
    engine::Node* getIconArea() const { return iconArea_; }

    std::string kindName() const override { return "TextPlayer"; }

private:
    engine::Node* iconArea_ = nullptr;
    std::string playerId_;
    engine::Label* textField_ = nullptr;
    engine::Label* labelField_ = nullptr;
    ImageLayer* faceImage_ = nullptr;
    engine::Color3B fontColor_;
    engine::Color3B alreadyFontColor_;
};

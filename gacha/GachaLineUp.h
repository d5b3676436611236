#pragma once

#include "engine/Array.h"
#include "engine/Node.h"
#include "engine/Touch.h"

#include <string>

namespace engine {
class Sprite;
}
class ScrollNode;

// What a lottery can give: a grid of medals, three a row, in which kinds the player has never
// owned are dark silhouettes, and a button for the rates text. Back removes it.
class GachaLineUp : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kTouchPriority = -1000;
    static constexpr int kSecretTag = 500;

    static GachaLineUp* create(engine::Array* lineUp, const std::string& rateText);

    engine::Array* getLineUp() const { return lineUp_.get(); }
    void setLineUp(engine::Array* lineUp) { lineUp_ = lineUp; }
    const std::string& rateText() const { return rateText_; }
    ScrollNode* list() const { return list_; }
    float scrollHeight() const { return scrollHeight_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "GachaLineUp"; }

private:
    GachaLineUp() = default;
    void build();
    void buildList();

    engine::RefPtr<engine::Array> lineUp_;
    std::string rateText_;
    ScrollNode* list_ = nullptr;
    engine::Sprite* back_ = nullptr;
    engine::Sprite* rates_ = nullptr;
    engine::Vec2 touchStart_;
    int dragState_ = 2;
    float scrollHeight_ = 0;
    bool registered_ = false;
    bool built_ = false;
};

#pragma once

#include "engine/Node.h"
#include "engine/Touch.h"
#include "gacha/ShopItem.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;

// The key shop: a panel over the current screen with one row per item (picture, name, price
// and a buy button). It asks the server for the list when shown, buys after a confirmation,
// and shows the new key count. It takes every touch while on screen; closing shrinks the panel,
// answers the selector and removes the shop.
class PageShop : public engine::Node, public engine::TargetedTouchDelegate {
public:
    static constexpr int kTouchPriority = -11000;
    static constexpr int kListPriority = -11001;
    static constexpr int kBuyTag = 1000;
    static constexpr float kRowStep = 140;
    // Where the rows can be seen, in the panel's coordinates.
    static constexpr float kListBottom = 105;
    static constexpr float kListTop = 490;

    static PageShop* create();

    // Answered with an empty String when the shop has closed; the target is kept until then.
    void setTarget(engine::Ref* target) { target_ = target; }
    void setSelector(std::function<void(engine::Ref*)> selector) { selector_ = std::move(selector); }

    void requestItemList();
    void itemListResult(engine::Ref* reply);
    void listUpdate();
    void updateKey();
    void buyAnswer(engine::Ref* answer);

    bool isOpen() const { return open_; }
    engine::Sprite* panel() const { return panel_; }
    ScrollNode* list() const { return list_; }
    engine::Node* keyCount() const { return keyNode_; }
    const std::vector<engine::Sprite*>& rows() const { return rows_; }
    const std::vector<engine::RefPtr<ShopItem>>& items() const { return items_; }

    void onEnter() override;
    void onExit() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    std::string kindName() const override { return "PageShop"; }

private:
    PageShop() = default;
    void build();
    void post(const std::string& mode, int itemId);
    void close();
    void end();
    bool onBuyButton(engine::Touch* touch);

    engine::RefPtr<engine::Ref> target_;
    std::function<void(engine::Ref*)> selector_;
    engine::Sprite* panel_ = nullptr;
    ScrollNode* list_ = nullptr;
    engine::Sprite* cancel_ = nullptr;
    engine::Node* keyNode_ = nullptr;
    std::vector<engine::Sprite*> rows_;
    std::vector<engine::RefPtr<ShopItem>> items_;
    int chosenItem_ = 0;
    bool open_ = false;
    bool dragging_ = false;
    bool registered_ = false;
    bool shown_ = false;
    engine::Vec2 touchStart_;
};

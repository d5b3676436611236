/*
 * Declares the item page, which keeps its own Item records beside the rows drawn from them until
 * onExit clears them.
 */
#pragma once

#include "engine/Ref.h"
#include "records/Item.h"
#include "widgets/ListPage.h"

#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;

// Page 2200: the items the player owns, with their texts and counts.
class PageItem : public ListPage {
public:
    static PageItem* create();

    const std::vector<engine::RefPtr<Item>>& items() const { return items_; }
    ScrollNode* list() const { return list_; }

    void onExit() override;
    std::string kindName() const override { return "PageItem"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageItem() = default;
    void build();
    void drawList();

    engine::Sprite* home_ = nullptr;
    ScrollNode* list_ = nullptr;
    float listHeight_ = 0;
    // In row order: the record at n is the one drawn in row n.
    std::vector<engine::RefPtr<Item>> items_;
};

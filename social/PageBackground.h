#pragma once

#include "engine/Ref.h"
#include "records/Item.h"
#include "widgets/ListPage.h"

#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;
struct ApiReply;

// Page 2300: the home backgrounds the player may choose, as thumbnails, and the switch for the
// character on the home page. The choice is kept in the configuration file.
class PageBackground : public ListPage {
public:
    static constexpr int kSelectedTag = 100;
    static constexpr const char* kBuiltInName = "デイバン";
    static constexpr const char* kBuiltInImage = "base_title";

    static PageBackground* create();

    const std::vector<engine::RefPtr<Item>>& entries() const { return entries_; }
    ScrollNode* list() const { return list_; }
    engine::Sprite* characterSwitch() const { return switch_; }
    int state() const { return state_; }

    void onEnter() override;
    void onExit() override;
    std::string kindName() const override { return "PageBackground"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageBackground() { touchesAtEnter_ = false; }
    void build();
    void listResult(ApiReply& reply);
    void drawList();
    void markSelection();
    void tintSwitch();

    engine::Node* holder_ = nullptr;
    engine::Sprite* home_ = nullptr;
    ScrollNode* list_ = nullptr;
    engine::Sprite* switch_ = nullptr;
    int state_ = 0;
    std::vector<engine::RefPtr<Item>> entries_;
};

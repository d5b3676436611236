#pragma once

#include "widgets/ListPage.h"

#include <string>
#include <utility>
#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;

// Page 2600: the help topics; each replays its tutorial.
class PageHelp : public ListPage {
public:
    // Title and tutorial key of every topic, in list order.
    static const std::vector<std::pair<std::string, std::string>>& topicTable();

    static PageHelp* create();

    ScrollNode* list() const { return list_; }
    engine::Sprite* backButton() const { return back_; }
    bool isReady() const { return ready_; }

    void onEnter() override;
    void onExit() override;
    std::string kindName() const override { return "PageHelp"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageHelp() = default;
    void build();
    void buildList();

    ScrollNode* list_ = nullptr;
    engine::Sprite* back_ = nullptr;
    std::vector<std::pair<std::string, std::string>> topics_;
    bool ready_ = false;
};

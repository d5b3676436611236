#pragma once

#include "engine/Ref.h"
#include "social/Quest.h"
#include "widgets/ListPage.h"

#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;
struct ApiReply;

// Page 2100: the player's quests, each a goal with a progress bar and a reward, in a normal and
// a daily list that one flipping button switches.
class PageQuest : public ListPage {
public:
    enum Mode { kDaily = 0, kNormal = 1, kSwitching = 2 };
    static constexpr int kBarTag = 50;

    static PageQuest* create();

    void loadQuestList();
    int mode() const { return mode_; }
    bool isReady() const { return ready_; }
    ScrollNode* list() const { return list_; }
    const std::vector<engine::RefPtr<Quest>>& normalQuests() const { return normal_; }
    const std::vector<engine::RefPtr<Quest>>& dailyQuests() const { return daily_; }

    void onExit() override;
    std::string kindName() const override { return "PageQuest"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageQuest() = default;
    void build();
    void questResult(ApiReply& reply);
    // Folds `from` shut and opens `to`, then shows the list of `next`.
    void flip(engine::Sprite* from, engine::Sprite* to, Mode next);

    engine::Sprite* home_ = nullptr;
    engine::Sprite* normalButton_ = nullptr;
    engine::Sprite* dailyButton_ = nullptr;
    ScrollNode* list_ = nullptr;
    float listHeight_ = 0;
    int mode_ = kDaily;
    bool ready_ = false;
    std::vector<engine::RefPtr<Quest>> normal_;
    std::vector<engine::RefPtr<Quest>> daily_;
};

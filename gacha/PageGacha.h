/*
 * Declares a page whose work arrives in pieces: touches come through the StandardTouchDelegate
 * overrides, while dialog answers and server replies come as engine::Ref pointers handed to public
 * methods. The touchState_ value is shared between these entry points; it starts at kListLoading
 * and waitTouchMode() moves it to kTapsAccepted. Lotteries are held by counted references in two
 * vectors, while the nodes on screen are held by plain pointers.
 */
#pragma once

#include "engine/Array.h"
#include "engine/Touch.h"
#include "gacha/GachaDat.h"
#include "main/GDTPageBase.h"

#include <string>
#include <vector>

namespace engine {
class Sprite;
}
class ScrollNode;

// The lottery page (900): banners of the lotteries on offer in three categories, their costs
// and the player's stock of paying items, the line-up, and the draw: a confirmed draw goes to
// the server and its reply is staged by GachaResult, which may ask for one more.
class PageGacha : public GDTPageBase, public engine::StandardTouchDelegate {
public:
    enum TouchState { kListLoading = 0, kTapsAccepted = 1, kDrawRunning = 2 };
    static constexpr int kBannerTagBase = 1000;
    static constexpr int kOneDrawTag = 100;
    static constexpr int kTenDrawTag = 200;
    static constexpr int kStockTag = 300;
    static constexpr int kLineUpTag = 400;
    static constexpr float kBannerStep = 570;
    static constexpr float kDragDistance = 5;

    static PageGacha* create();

    void loadGachaList();
    void updateItemNum();
    void startGacha();
    void requestGacha(engine::Ref* answer);
    void needKey(engine::Ref* answer);
    void getData(engine::Ref* reply);
    void gachaResult(engine::Ref* reply);
    // Overwrites whatever state was set, kDrawRunning included, so call it only once the page is
    // ready for taps again.
    void waitTouchMode() { touchState_ = kTapsAccepted; }

    int touchState() const { return touchState_; }
    int drawCount() const { return drawCount_; }
    int selectedTag() const { return selectedTag_; }
    const std::string& category() const { return category_; }
    float listHeight() const { return listHeight_; }
    ScrollNode* list() const { return list_; }
    engine::Sprite* background() const { return background_; }
    engine::Sprite* weaponTab() const { return weaponTab_; }
    engine::Sprite* limitedTab() const { return limitedTab_; }
    // Both lists are returned by reference to the page's own vectors, so don't hold an iterator
    // across a call that may refill them.
    const std::vector<engine::RefPtr<GachaDat>>& allLotteries() const { return all_; }
    const std::vector<engine::RefPtr<GachaDat>>& shownLotteries() const { return shown_; }

    // The background "GDT_setting.json" names (its path, or "base_title.png").
    static std::string backgroundFile();

    void onEnter() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    std::string kindName() const override { return "PageGacha"; }

private:
    PageGacha() = default;
    void build();
    void tapped(engine::Touch* touch);
    void selectCategory(const std::string& category);
    GachaDat* selectedLottery() const;

    // These pointers keep no reference of their own, so they are usable only while the node tree
    // keeps the nodes alive; they are null until assigned.
    engine::Sprite* background_ = nullptr;
    engine::Sprite* homeButton_ = nullptr;
    engine::Sprite* limitedTab_ = nullptr;
    engine::Sprite* avatorTab_ = nullptr;
    engine::Sprite* weaponTab_ = nullptr;
    ScrollNode* list_ = nullptr;
    // A lottery held in both vectors stays alive until both have let go of it.
    std::vector<engine::RefPtr<GachaDat>> all_;
    std::vector<engine::RefPtr<GachaDat>> shown_;
    int selectedTag_ = 0;
    int drawCount_ = 1;
    float listHeight_ = 0;
    int touchState_ = kListLoading;
    int dragState_ = 0;
    engine::Vec2 touchStart_;
    std::string category_ = "avator";
    bool requested_ = false;
    bool registered_ = false;
};

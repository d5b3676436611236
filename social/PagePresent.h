/*
 * Declares the present box page. presents_ mirrors the rows in list_ and is rebuilt with them by
 * loadPresentList, at the start and after each successful take, whose reply arrives in getResult.
 */
#pragma once

#include "engine/Ref.h"
#include "social/Present.h"
#include "widgets/ListPage.h"

#include <vector>

namespace engine {
class Dictionary;
class Sprite;
}
class ScrollNode;
struct ApiReply;

// Page 1700, the present box: one row per gift with its take button, and take-all.
class PagePresent : public ListPage {
public:
    // Marks the take button inside a row; the row's own tag is its index in presents_.
    static constexpr int kTakeTag = 100;
    static constexpr const char* kReceived = "プレゼントを受け取りました";

    static PagePresent* create();

    void loadPresentList();
    void getResult(ApiReply& reply);
    static void toGachaPage();
    void errorRestart();

    const std::vector<engine::RefPtr<Present>>& presents() const { return presents_; }
    ScrollNode* list() const { return list_; }
    float listHeight() const { return listHeight_; }
    // The icon's frame or file name for a gift.
    static std::string iconName(const Present& present);

    void onExit() override;
    std::string kindName() const override { return "PagePresent"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PagePresent() = default;
    void build();
    void take(engine::Dictionary* command);

    engine::Sprite* home_ = nullptr;
    engine::Sprite* takeAll_ = nullptr;
    ScrollNode* list_ = nullptr;
    float listHeight_ = 0;
    // Emptied by onExit, so a row's tag has to be checked against its size before use.
    std::vector<engine::RefPtr<Present>> presents_;
};

#pragma once

#include "widgets/ListPage.h"

#include <string>

namespace engine {
class Sprite;
}
struct ApiReply;

// Page 1600, the account and information functions: terms, support, help, the take-over
// password and the take-over itself, the name, the point exchange and the return to the title.
class PageOption : public ListPage {
public:
    static constexpr int kButtonCount = 8;
    static constexpr const char* kButtonNames[kButtonCount] = {"rule", "support", "help", "change",
                                                                "takeover", "name", "point", "title"};
    static constexpr const char* kPasswordTitle = "引き継ぎ用ID/パスワード";
    static constexpr const char* kMoved = "データ移行が完了致しました、タイトルへ戻ります";
    static constexpr const char* kBitmapFont = "mplus.fnt";

    static PageOption* create();

    engine::Node* buttons() const { return buttons_; }
    // What a second take-over try starts with; cleared when the page leaves.
    const std::string& rememberedId() const { return restoreId_; }
    const std::string& rememberedPassword() const { return restorePass_; }

    void onExit() override;
    std::string kindName() const override { return "PageOption"; }

protected:
    void tapped(engine::Touch* touch) override;

private:
    PageOption() = default;
    void build();
    void run(int button);
    void requestPassword();
    void passwordResult(ApiReply& reply);
    void showTakeOver();
    void takeOverResult(ApiReply& reply);
    void showNameInput();
    void nameEntered(engine::Ref* result);
    void nameResult(ApiReply& reply);

    std::string restoreId_;
    std::string restorePass_;
    bool leaving_ = false;
    engine::Node* buttons_ = nullptr;
};

#pragma once

#include "engine/Layer.h"

#include <optional>
#include <string>

namespace engine {
class Scene;
class Sprite;
}

// The first scene: start (with the content server's maintenance and version notices), data
// repair and the support mail; a player without an account is offered an account take-over
// before the first start.
class TitleLayer : public engine::Layer {
public:
    static constexpr const char* kVersion = "1.1.0";
    // The newest version this program accepts without the update notice.
    static constexpr double kVersionNumber = 1.1;
    // The support mail without a mail program: the first line, then the second and the
    // address when one is configured.
    static constexpr const char* kNoMailer = "メールアプリが見つかりませんでした。";
    static constexpr const char* kWriteTo = "下記のアドレスまでお問い合わせ下さい。\n\n";

    static engine::Scene* scene();
    static TitleLayer* create();

    // Fetches "info.dat" and, when neither maintenance nor a newer version stops it, opens the
    // terms (first start) or the main scene.
    void gameStart();

    // What the start makes of "info.dat". Unreadable text or wrongly typed members make it
    // unusable; missing members take their neutral values.
    struct Info {
        bool usable = false;
        std::string maintenance;
        double version = 0;
        std::optional<int> lastInfo;
    };
    static Info readInfo(const std::string& text);

    void onEnter() override;
    void onExit() override;
    void touchesBegan(const engine::TouchSet& touches) override;

    std::string kindName() const override { return "TitleLayer"; }

private:
    TitleLayer() = default;
    void build();
    void askRepair();
    void repair();
    void openSupportMail();
    void askTakeOver();
    void showTakeOverInput();
    void takeOverReplied(engine::Ref* result);
    void infoReplied(engine::Ref* result);
    void showError(const std::string& message);

    engine::Sprite* startButton_ = nullptr;
    engine::Sprite* repairButton_ = nullptr;
    engine::Sprite* mailButton_ = nullptr;
    // Kept only for a second try after a failed take-over; never stored.
    std::string takeOverId_;
    std::string takeOverPassword_;
};

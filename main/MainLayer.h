#pragma once

#include "engine/Dictionary.h"
#include "engine/IdlingResources.h"
#include "engine/Layer.h"
#include "engine/Ref.h"

#include <string>

namespace engine {
class Scene;
}
class MainMenu;
struct ApiReply;

// The main scene's layer: the menu bar and one page at a time, chosen by page number. Every
// opening first brings the content set "GDT" up to date, then builds the menu bar and opens
// the start page. Pages switch with menuChange; the switch cross-fades the old page out and
// the new one in.
class MainLayer : public engine::Layer {
public:
    // Page numbers.
    static constexpr int kPageHome = 500;
    static constexpr int kPageQuestMap = 700;
    static constexpr int kPageGacha = 900;
    static constexpr int kPageFormation = 1100;
    static constexpr int kPageTraining = 1200;
    static constexpr int kPageWeapon = 1300;
    static constexpr int kPageStory = 1400;
    static constexpr int kPageFriend = 1500;
    static constexpr int kPageOption = 1600;
    static constexpr int kPagePresent = 1700;
    static constexpr int kPageEvent = 1900;
    static constexpr int kPageMessage = 2000;
    static constexpr int kPageQuest = 2100;
    static constexpr int kPageItem = 2200;
    static constexpr int kPageBackground = 2300;
    static constexpr int kPageAlbum = 2400;
    static constexpr int kPageHelp = 2600;
    // Start target of the first opening after the title: logs in, then opens the home page.
    static constexpr int kFromTitle = 2500;

    static constexpr int kPageTag = 10;
    static constexpr int kMenuTag = 20;
    static constexpr int kMenuZOrder = 12800;
    // Seconds of the page cross-fade.
    static constexpr float kFadeTime = 0.3f;
    static constexpr const char* kUpdateUserComplete = "notifi_updateuser_complete";

    // A new scene holding a new main layer with the start target (kFromTitle, kPageHome or
    // any page number, which then opens with GlobalConfig::pageParams).
    static engine::Scene* scene(int startTarget);
    static MainLayer* create(int startTarget);
    // The newest main layer while it exists, else none.
    static MainLayer* sharedObject();

    explicit MainLayer(int startTarget);
    ~MainLayer() override;

    // Switches pages; ignored while a switch runs, when the current page refuses to be left,
    // when the page is already shown, and for a number with no page.
    void menuChange(int number);
    void menuChange(int number, engine::Dictionary* params);
    // Shows or hides the whole menu bar.
    void menuFullView(bool visible);
    // The page shown now (none before the first one).
    engine::Node* getMenuContents() const { return page_.get(); }
    // The menu bar redraws the currency display.
    void updateStatus();
    // The user refresh: "login" on the first one after the title, "home" afterwards. On
    // success the reply is applied and kUpdateUserComplete is posted; a failure shows
    // "エラー" and returns to the title.
    void updateUser();

    int startTarget() const { return startTarget_; }
    int currentPageNumber() const { return currentNumber_; }
    int previousPageNumber() const { return previousNumber_; }
    // Copies of the parameters the current and the previous page were opened with.
    engine::Dictionary* currentParams() const { return currentParams_.get(); }
    engine::Dictionary* previousParams() const { return previousParams_.get(); }
    bool isLogin() const { return login_; }
    bool isChanging() const { return changing_; }
    MainMenu* menu() const { return menu_; }

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void cleanup() override;
    std::string kindName() const override { return "MainLayer"; }

private:
    void contentUpdate();
    void downloadComplete(engine::Ref* version);
    void updateUserComplete(ApiReply& reply);
    void applyMenuEffect(int number);
    void finishChange();

    int startTarget_;
    int currentNumber_ = kPageHome;
    int previousNumber_ = kPageHome;
    engine::RefPtr<engine::Dictionary> currentParams_;
    engine::RefPtr<engine::Dictionary> previousParams_;
    bool login_ = false;
    bool changing_ = false;
    // Held through the cross-fade, so scripted taps wait for the new page instead of hitting the old one.
    engine::IdlingResources::Busy switchBusy_;
    MainMenu* menu_ = nullptr;
    engine::RefPtr<engine::Node> page_;
    // The page fading in while a switch runs.
    engine::RefPtr<engine::Node> incoming_;
    bool opened_ = false;

    static constexpr int kFadeActionTag = 0x6d61;
    static MainLayer* shared_;
};

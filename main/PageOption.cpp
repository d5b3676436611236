/*
 * Shows a grid of image buttons and turns a tap on one into a page switch, a pushed web scene, a
 * dialog or a server command. The tapped button's tag selects the branch in run(). Flows that need
 * the server send a Dictionary with a "mode" through postCommand and go on in a result method,
 * which deals with an unsuccessful reply before it uses any data. The take-over flow can loop: its
 * two texts stay in the page so that a refused try reopens with them, and they are dropped on
 * success or when the page leaves.
 */
#include "main/PageOption.h"

#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LabelBMFont.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "main/MainLayer.h"
#include "main/PageHome.h"
#include "main/PageWebView.h"
#include "net/PointChange.h"
#include "net/ApiReply.h"
#include "net/GdtHttpRequest.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageParts.h"
#include "widgets/TakeOverInput.h"

using namespace engine;

namespace {
// Seconds between a dialog's answer and the follow-up dialog, which is opened by the scheduler
// instead of from inside the first one's callback.
constexpr float kDialogDelay = 0.1f;
constexpr int kPointWindowZOrder = 100;

void switchPage(int number)
{
    if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(number);
}
} // namespace

PageOption* PageOption::create()
{
    auto* page = new PageOption();
    page->autorelease();
    page->build();
    return page;
}

void PageOption::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("option_images.plist");
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "option_base.png");
    buttons_ = Node::create();
    buttons_->setCascadeOpacityEnabled(true);
    addChild(buttons_);
    for (int i = 0; i < kButtonCount; ++i) {
        // Three buttons to a row: i = 4 is column 1, row 1, so x is the screen centre - 2 and y is
        // 260. The index is also the tag that run() switches on, so the order of kButtonNames and
        // the case numbers must change together.
        PageParts::addFrame(buttons_, std::string("option_") + kButtonNames[i] + ".png",
                            {screen.width / 2 - 300 + static_cast<float>(i % 3) * 298, 380 - static_cast<float>(i / 3) * 120}, i);
    }
}

void PageOption::tapped(Touch* touch)
{
    // Set only by the return to the title, so no second tap can start another action once the
    // restart has begun.
    if (leaving_) return;
    for (Node* button : buttons_->children()) {
        if (!hits(button, touch)) continue;
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        run(button->tag());
        return;
    }
}

void PageOption::run(int button)
{
    switch (button) {
    case 0:
        // The page is loaded as a file because its path does not contain "http"; the false hides
        // the home button.
        Director::shared().pushScene(PageWebView::sceneWithHTML(FileUtils::shared().fullPathForFilename("terms.html"), false));
        break;
    case 1: switchPage(MainLayer::kPageMessage); break;
    case 2: switchPage(MainLayer::kPageHelp); break;
    case 3: requestPassword(); break;
    case 4: showTakeOver(); break;
    case 5: showNameInput(); break;
    case 6: addChild(PointChange::create(), kPointWindowZOrder); break;
    case 7:
        leaving_ = true;
        ErrorRestart::run();
        break;
    default: break;
    }
}

void PageOption::requestPassword()
{
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "getPassword");
    postCommand(this, command.get(), [this](ApiReply& reply) { passwordResult(reply); });
}

void PageOption::passwordResult(ApiReply& reply)
{
    if (!reply.ok()) {
        ErrorRestart::showError(reply.message);
        return;
    }
    // A successful reply must still carry a text password. GetString may only be called on a
    // string value, so a missing member or another type ends here as a network error.
    auto password = reply.doc.FindMember("password");
    if (password == reply.doc.MemberEnd() || !password->value.IsString()) {
        ErrorRestart::showError(GdtHttpRequest::kNetworkError);
        return;
    }
    GDTAlert* dialog = GDTAlert::show(kPasswordTitle, "", "", "ＯＫ", this, nullptr);
    if (!dialog || !dialog->window()) return;
    // Shown only in these labels, which go with the dialog; the page keeps no copy.
    const std::pair<std::string, float> lines[] = {{"ID:" + GlobalConfig::sharedObject()->userId, 210},
                                                   {std::string("Password:") + password->value.GetString(), 160}};
    // The ID stands at y 210 and the password 50 below it. A label that cannot be created is left
    // out and the other is still shown.
    for (const auto& [text, y] : lines) {
        if (LabelBMFont* label = LabelBMFont::create(text, kBitmapFont)) {
            label->setColor(Color3B::black());
            label->setPosition({270, y});
            dialog->window()->addChild(label);
        }
    }
}

void PageOption::showTakeOver()
{
    // The remembered texts go in as starting values; they are empty on the first try.
    showTakeOverInput(restoreId_, restorePass_, this, [this](Ref* result) {
        auto* answer = dynamic_cast<Dictionary*>(result);
        // Only a Dictionary with result 1 goes on; any other answer ends the flow without a
        // command. The texts are stored before sending, so takeOverResult() can offer them again.
        if (!answer || answer->getInt("result") != 1) return;
        restoreId_ = answer->getString("field1");
        restorePass_ = answer->getString("field2");
        RefPtr<Dictionary> command(Dictionary::create());
        command->setString("mode", "moveUser");
        command->setString("restoreId", restoreId_);
        command->setString("restorePass", restorePass_);
        postCommand(this, command.get(), [this](ApiReply& reply) { takeOverResult(reply); });
    });
}

void PageOption::takeOverResult(ApiReply& reply)
{
    // Failed is checked first because ok() is false for it as well; only the remaining refusals
    // show the reply's message and lead back to the input.
    if (reply.kind == ApiReply::Kind::Failed) {
        ErrorRestart::showError(reply.message);
        return;
    }
    if (!reply.ok()) {
        GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, [this](Ref*) {
            scheduleOnce("takeOverAgain", [this](float) { showTakeOver(); }, kDialogDelay);
        });
        return;
    }
    // From here the old texts are no longer needed. The user data is updated and saved before the
    // alert opens, and the restart waits for its button.
    restoreId_.clear();
    restorePass_.clear();
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->updateUserInfo(reply.doc);
    config->saveObject();
    GDTAlert::show("確認", kMoved, "", "ＯＫ", this, [](Ref*) { ErrorRestart::run(); });
}

void PageOption::showNameInput()
{
    GDTAlert::showWithInput(PageHome::kNameTitle, "", "", "完了", PageHome::kNameHint, "", this,
                            [this](Ref* result) { nameEntered(result); });
}

void PageOption::nameEntered(Ref* result)
{
    auto* answer = dynamic_cast<Dictionary*>(result);
    // An answer that is no Dictionary becomes an empty name, which is below the two-character
    // minimum and so gets the length error. The input is not reopened; the player taps the button
    // again.
    const std::string name = answer ? answer->getString("field1") : std::string();
    if (!PageHome::isAcceptableName(name)) {
        scheduleOnce("nameError", [this](float) {
            GDTAlert::show("エラー", PageHome::kNameLengthError, "", "ＯＫ", this, nullptr);
        }, kDialogDelay);
        return;
    }
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "nameChange");
    command->setString("name", name);
    postCommand(this, command.get(), [this](ApiReply& reply) { nameResult(reply); });
}

void PageOption::nameResult(ApiReply& reply)
{
    if (reply.kind == ApiReply::Kind::Failed) {
        ErrorRestart::showError(reply.message);
    } else if (!reply.ok()) {
        GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, nullptr);
    } else {
        GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
    }
}

void PageOption::onExit()
{
    // The take-over texts are kept for a second try on this page only.
    restoreId_.clear();
    restorePass_.clear();
    ListPage::onExit();
}

/*
 * Shows a web page or a local HTML file in a web view, beside a column with a back button and an
 * optional home button. The constructor places the buttons, onEnter() creates the web view and
 * loads the address, and onExit() destroys it, so the view exists only while the layer is on
 * stage.
 */
#include "main/PageWebView.h"

#include "sound/SoundManager.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "platform/WebView.h"
#include "records/RecordImages.h"
#include "state/GlobalConfig.h"

using namespace engine;

Scene* PageWebView::sceneWithHTML(const std::string& address, bool showHome)
{
    Scene* scene = Scene::create();
    scene->addChild(PageWebView::create(address, showHome));
    return scene;
}

PageWebView* PageWebView::create(const std::string& address, bool showHome)
{
    return makeAutoreleased<PageWebView>(address, showHome);
}

PageWebView::PageWebView(const std::string& address, bool showHome)
    : LayerColor({255, 255, 255, 255}, Director::shared().visibleSize()), address_(address)
{
    setCascadeOpacityEnabled(true);
    setTouchMode(TouchMode::OneByOne);
    const Size size = Director::shared().visibleSize();
    auto button = [this](const char* frame, Vec2 position) {
        Sprite* sprite = records::frameSprite(frame);
        sprite->setPosition(position);
        addChild(sprite);
        return sprite;
    };
    // Both buttons are centred in the 128 wide strip that onEnter() leaves free to the right of
    // the web view.
    backButton_ = button("GDT_select_back.png", {size.width - 64, 510});
    homeButton_ = button("GDT_select_home.png", {size.width - 64, 360});
    homeButton_->setVisible(showHome);

    // Opening a page counts the newest notice as read.
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->showInfo = false;
    config->saveObject();
}

std::string PageWebView::loadAddress(const std::string& address, long long now)
{
    // load() makes the same "http" test to choose between file and URL; the two must agree, or a
    // file path would get the date appended. With now = 1700000000 a web address ends in
    // "?date=1700000000".
    if (address.find("http") == std::string::npos) return address;
    return address + "?date=" + std::to_string(now);
}

void PageWebView::onEnter()
{
    LayerColor::onEnter();
    const Size size = Director::shared().visibleSize();
    // Made while shown: a web view floats over whatever scene runs until it is destroyed.
    webView_ = WebView::create();
    webView_->setRect(0, 0, size.width - 128, size.height);
    webView_->setVisible(true);
    setTouchEnabled(true);
    load();
}

void PageWebView::onExit()
{
    setTouchEnabled(false);
    if (webView_) {
        webView_->destroy();
        // Cleared so that load() returns early and a further onExit() does not destroy the view
        // twice.
        webView_ = nullptr;
    }
    LayerColor::onExit();
}

void PageWebView::load()
{
    if (!webView_) return;
    const bool local = address_.find("http") == std::string::npos;
    const std::string target = loadAddress(address_, GlobalConfig::sharedObject()->now());
    if (local)
        webView_->loadFile(target);
    else
        webView_->loadURL(target);
}

bool PageWebView::touchBegan(Touch* touch)
{
    // After the first back tap all touches are taken but ignored, so the scene is popped only
    // once.
    if (leaving_) return true;
    if (nodeContainsTouch(*backButton_, *touch)) {
        leaving_ = true;
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        Director::shared().popScene();
    } else if (homeButton_->isVisible() && nodeContainsTouch(*homeButton_, *touch)) {
        // Loads the starting address again with a fresh time; a hidden home button is ruled out by
        // the visibility test.
        load();
    }
    return true;
}

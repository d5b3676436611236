/*
 * Shows the terms page in a web view with an accept button outside it, and moves on to the main
 * scene on acceptance. The button is built once with the layer, while the web view is made in
 * onEnter and destroyed in onExit. accept saves the consent that the title checks on later starts.
 */
#include "app/PolicyAcceptLayer.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/LayerColor.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/Scene.h"
#include "engine/SpriteFrameCache.h"
#include "main/MainLayer.h"
#include "platform/WebView.h"
#include "state/GlobalConfig.h"

using namespace engine;

Scene* PolicyAcceptLayer::scene()
{
    Scene* scene = Scene::create();
    scene->addChild(PolicyAcceptLayer::create());
    return scene;
}

PolicyAcceptLayer* PolicyAcceptLayer::create()
{
    auto* layer = new PolicyAcceptLayer();
    layer->autorelease();
    // Must come before build, which looks up the button's frame by name.
    SpriteFrameCache::shared().addSpriteFramesWithFile("title_images.plist");
    layer->build();
    return layer;
}

void PolicyAcceptLayer::build()
{
    const Size size = Director::shared().visibleSize();
    addChild(LayerColor::create({255, 255, 255, 255}));
    Menu* menu = Menu::create();
    menu->setPosition({size.width / 2, size.height / 2});
    if (MenuItem* item = MenuItemSprite::createWithFrameNames("main_accept.png", {}, {}, [this](Ref*) { accept(); })) {
        // Relative to the menu at the screen's centre: at 640 high the button lies at y 50.
        item->setPosition({0, -270});
        menu->addItem(item);
    }
    addChild(menu);
}

void PolicyAcceptLayer::onEnter()
{
    Layer::onEnter();
    const Size size = Director::shared().visibleSize();
    // The web view floats over the game like a platform view, so it is made only while shown.
    webView_ = WebView::create();
    // At 960 by 640 the view is 840 by 540, leaving 60 at each side and 100 of the height
    // uncovered.
    webView_->setRect(60, 0, size.width - 120, size.height - 100);
    webView_->setVisible(true);
    webView_->loadFile(FileUtils::shared().fullPathForFilename("terms.html"));
}

void PolicyAcceptLayer::onExit()
{
    // The view is not a child of this layer, so leaving the scene would not remove it by itself.
    if (webView_) {
        webView_->destroy();
        webView_ = nullptr;
    }
    Layer::onExit();
}

void PolicyAcceptLayer::accept()
{
    // A second tap before the scene changes must not open a second main scene.
    if (accepted_) return;
    accepted_ = true;
    GlobalConfig* config = GlobalConfig::sharedObject();
    // TitleLayer::infoReplied tests for this key, so it is saved before the scene changes.
    config->tutorialFlg->setBool("policyAccept", true);
    config->saveObject();
    Director::shared().replaceScene(MainLayer::scene(MainLayer::kFromTitle));
}

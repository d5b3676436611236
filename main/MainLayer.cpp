#include "main/MainLayer.h"

#include "battle/TouchMarker.h"

#include "sound/SoundManager.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Value.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/SequenceActions.h"
#include "main/GDTPageBase.h"
#include "main/MainMenu.h"
#include "main/PageRegistry.h"
#include "net/ApiReply.h"
#include "net/GDTDownloader.h"
#include "net/GdtHttpRequest.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/PageLinks.h"

#include <rapidjson/document.h>

using namespace engine;

MainLayer* MainLayer::shared_ = nullptr;

namespace {

constexpr const char* kContentSet = "GDT";

// The menu bar of whichever main layer exists redraws the currencies after every refresh, and
// pages of the screen folders below reach its page switch and badges.
void installMenuPresenter()
{
    GlobalConfig::sharedObject()->presenters.refreshMenuStatus = [] {
        if (MainLayer* layer = MainLayer::sharedObject()) layer->updateStatus();
    };
    PageLinks::setSwitcher([](int number, Dictionary* params) {
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(number, params);
    });
    PageLinks::setBadgeRefresher([] {
        MainLayer* layer = MainLayer::sharedObject();
        if (MainMenu* menu = layer ? layer->menu() : nullptr) menu->updatePresentCount();
    });
}

} // namespace

Scene* MainLayer::scene(int startTarget)
{
    Scene* scene = Scene::create();
    scene->addChild(create(startTarget));
    scene->addChild(TouchMarker::create(), TouchMarker::kZOrder, TouchMarker::kTag);
    return scene;
}

MainLayer* MainLayer::create(int startTarget)
{
    return makeAutoreleased<MainLayer>(startTarget);
}

MainLayer* MainLayer::sharedObject()
{
    return shared_;
}

MainLayer::MainLayer(int startTarget) : startTarget_(startTarget)
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    installMenuPresenter();
    shared_ = this;
}

MainLayer::~MainLayer()
{
    NotificationCenter::shared().removeAllObservers(this);
    if (shared_ == this) shared_ = nullptr;
}

void MainLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // Once per main scene: coming back from a page pushed over it (the news) is no new opening.
    if (opened_) return;
    opened_ = true;
    scheduleOnce("contentUpdate", [this](float) { contentUpdate(); }, 0.1f);
    // The main music starts from its beginning every time the main scene opens.
    SoundManager::sharedObject()->stopBGM();
    SoundManager::sharedObject()->playBGM(SoundManager::kMainBGM);
}

void MainLayer::onExit()
{
    NotificationCenter::shared().removeAllObservers(this);
    Layer::onExit();
}

void MainLayer::cleanup()
{
    // Only when the layer goes for good: a page pushed over the main scene (the news) must not
    // take the way back to the previous page with it.
    currentParams_ = nullptr;
    previousParams_ = nullptr;
    Layer::cleanup();
}

void MainLayer::contentUpdate()
{
    NotificationCenter::shared().addObserver(this, [this](Ref* version) { downloadComplete(version); },
                                             GDTDownloader::kNotification);
    std::string base = Settings::shared().contentUrl;
    if (!base.empty() && base.back() != '/') base += '/';
    GDTDownloader* downloader = GDTDownloader::create();
    downloader->setSetName(kContentSet);
    downloader->setCurrentVersion(GlobalConfig::sharedObject()->downloaderVersion());
    downloader->setBaseUrl(base + kContentSet + "/");
    downloader->startDownload();
}

void MainLayer::downloadComplete(Ref* version)
{
    NotificationCenter::shared().removeObserver(this, GDTDownloader::kNotification);
    GlobalConfig* config = GlobalConfig::sharedObject();
    double reported = -1;
    if (!readNumber(version, reported)) reported = -1;
    if (!menu_) {
        menu_ = MainMenu::create();
        menu_->setMainLayer(this);
        addChild(menu_, kMenuZOrder, kMenuTag);
        config->catalogVersion = static_cast<uint32_t>(toInt32(reported));
        config->saveObject();
    }
    // Pages built on a set that did not arrive would miss their pictures and data: the player
    // is told and goes back to the title, and −1 stored makes the next start check every file.
    if (reported < 0) {
        ErrorRestart::showError(GdtHttpRequest::kNetworkError);
        return;
    }
    if (config->storyBlock) {
        updateStatus();
        RefPtr<Dictionary> params(Dictionary::create());
        params->setString("target", config->storyMapId);
        config->storyBlock = nullptr;
        menuChange(kPageQuestMap, params.get());
        return;
    }
    switch (startTarget_) {
    case kFromTitle:
        login_ = true;
        startTarget_ = kPageHome;
        menuChange(kPageHome);
        break;
    case kPageHome:
        menuChange(kPageHome);
        break;
    default: {
        updateStatus();
        RefPtr<Dictionary> params = config->pageParams;
        config->pageParams = Dictionary::create();
        menuChange(startTarget_, params.get());
        break;
    }
    }
}

void MainLayer::menuChange(int number)
{
    menuChange(number, nullptr);
}

void MainLayer::menuChange(int number, Dictionary* params)
{
    if (changing_) return;
    if (auto* base = dynamic_cast<GDTPageBase*>(page_.get()); base && !base->beforeExit(number)) return;
    if (page_ && number == currentNumber_) return;
    RefPtr<Node> next(PageRegistry::makePage(number, params));
    if (!next) return;
    applyMenuEffect(number);

    changing_ = true;
    previousNumber_ = currentNumber_;
    previousParams_ = std::move(currentParams_);
    currentNumber_ = number;
    currentParams_ = params ? RefPtr<Dictionary>(params->copy()) : nullptr;

    next->setOpacity(0);
    if (Action* fadeIn = next->runAction(FadeIn::create(kFadeTime))) fadeIn->setTag(kFadeActionTag);
    addChild(next.get(), 1, kPageTag);

    RefPtr<Node> old = page_;
    if (!old) {
        page_ = next;
        finishChange();
        return;
    }
    reorderChild(old.get(), 2);
    // A page left before its own fade-in ended would otherwise be pulled both ways.
    old->stopActionByTag(kFadeActionTag);
    old->runAction(FadeOut::create(kFadeTime));
    incoming_ = next;
    // Timed on the layer, so the switch ends even when someone takes the old page away early.
    runAction(Sequence::create({DelayTime::create(kFadeTime), CallFunc::create([this, old] {
                                    if (old->parent() == this) removeChild(old.get(), true);
                                    page_ = std::move(incoming_);
                                    finishChange();
                                })}));
}

void MainLayer::applyMenuEffect(int number)
{
    if (!menu_) return;
    switch (number) {
    case kPageHome:
        menu_->updatePresentCount();
        menu_->selectedMenu(MainMenu::kTabHome);
        menu_->setDimming(false);
        menu_->menuShow();
        return;
    case kPageQuestMap: menu_->selectedMenu(MainMenu::kTabBattle); break;
    case kPageGacha: menu_->selectedMenu(MainMenu::kTabGacha); break;
    case kPageMessage: menu_->selectedMenu(MainMenu::kTabOther); break;
    default: break;
    }
    menu_->setDimming(true);
    menu_->menuClosed();
}

void MainLayer::finishChange()
{
    if (auto* base = dynamic_cast<GDTPageBase*>(page_.get())) base->pageChangeComplete();
    changing_ = false;
}

void MainLayer::menuFullView(bool visible)
{
    if (menu_) menu_->setVisible(visible);
}

void MainLayer::updateStatus()
{
    if (menu_) menu_->updateStatus();
}

void MainLayer::updateUser()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<Dictionary> dict(Dictionary::create());
    dict->setString("mode", login_ ? "login" : "home");
    login_ = false;
    dict->setString("userId", config->userId);
    dict->setString("token", config->token);
    dict->setString("osType", "Android");
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { updateUserComplete(reply); },
                                             GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, dict.get());
}

void MainLayer::updateUserComplete(Ref* result)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    ApiReply reply = ApiReply::read(result);
    // Without a way out the home page would wait for the refresh with touches off.
    if (!reply.ok()) {
        ErrorRestart::showError(reply.message);
        return;
    }
    GlobalConfig::sharedObject()->updateUserInfoQuestSelector(reply.doc, this, nullptr);
    if (menu_) menu_->updatePresentCount();
    NotificationCenter::shared().post(kUpdateUserComplete);
}

/*
 * Shows the home page and, once the player data has been refreshed, the home character and at most
 * one follow-up: name input, news, a support message or a tutorial. The background comes from the
 * settings already in GlobalConfig; entering the page asks the main layer for the refresh, and its
 * completion notification triggers the rest. A player without a name goes through the input
 * dialog, a length check that leads back to it, and a server request. Observers are removed when
 * their notification arrives, and any left over when the page exits.
 */
#include "main/PageHome.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/ParticleSystem.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/TextField.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "engine/spine/SkeletonNode.h"
#include "main/MainLayer.h"
#include "main/PageWebView.h"
#include "main/WindowPresenters.h"
#include "net/ApiReply.h"
#include "net/GdtHttpRequest.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

constexpr const char* kFallbackBackground = "base_title.png";
// Seconds to wait before opening the next dialog or scene.
constexpr float kDialogDelay = 0.1f;

// A picture the application ships, else the downloaded one; empty when neither exists.
std::string picturePath(const std::string& file)
{
    std::string path = FileUtils::shared().fullPathForFilename(file);
    return path.empty() ? GDTUtil::path(file) : path;
}

// The image name of the main party's leader; empty without one.
std::string leaderImageName(const GlobalConfig& config)
{
    // The sign is checked before the cast, since a negative index would turn into a huge size_t.
    const Array* party = config.mainParty >= 0 ? records::arrayAt(config.party.get(), static_cast<size_t>(config.mainParty)) : nullptr;
    const int leaderId = records::intAt(party, 0);
    if (leaderId <= 0) return {};
    Avator* leader = Avator::loadFromId(leaderId);
    return leader ? leader->imageName : std::string();
}

} // namespace

PageHome* PageHome::create()
{
    auto* page = new PageHome();
    page->autorelease();
    page->build();
    return page;
}

// Matches by substring, and the first hit in the table wins: "sd_odry_02" gives "Home_Odry". An
// empty name, as from a party without a leader, gives "Home_Bras".
std::string PageHome::homeSkeletonName(const std::string& imageName)
{
    static const std::pair<const char*, const char*> table[] = {
        {"sd_pellunor", "Home_Pellunor"}, {"sd_tarquel", "Home_Tarquel"}, {"sd_vessik", "Home_Vessik"}, {"sd_odry", "Home_Odry"}};
    for (const auto& [part, name] : table)
        if (imageName.find(part) != std::string::npos) return name;
    return "Home_Bras";
}

// Field 3 of an entry above zero marks a waiting message; one such entry is enough, and an empty
// thread gives false.
bool PageHome::supportMessageWaits(const Array& thread)
{
    for (const auto& item : thread)
        if (records::intAt(dynamic_cast<const Array*>(item.get()), 3) > 0) return true;
    return false;
}

bool PageHome::isAcceptableName(const std::string& name)
{
    // Counted with UTF8length and not size(), because a kana takes three bytes in UTF-8: a name of
    // three kana has nine bytes and would fail a limit of 8 on bytes.
    const int length = TKSutil::UTF8length(name);
    return length >= 2 && length <= 8;
}

void PageHome::build()
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    // The tutorials and quest results this page leads to need their windows.
    if (!config.presenters.showTutorial) installWindowPresenters(config);

    const Size screen = Director::shared().visibleSize();
    const Vec2 centre{screen.width / 2, screen.height / 2};
    setContentSize(screen);

    std::string background = picturePath(config.backgroundImage + ".png");
    Sprite* picture = background.empty() ? nullptr : Sprite::create(background);
    // Falls back step by step, ending with an empty sprite, so the picture that carries the
    // position and the particles below exists even when no image loads.
    if (!picture) picture = Sprite::create(kFallbackBackground);
    if (!picture) picture = Sprite::create();
    picture->setPosition(centre);
    addChild(picture, 0, kBackgroundTag);

    if (!config.backgroundParticle.empty()) {
        const std::string path = GDTUtil::path(config.backgroundParticle);
        if (ParticleSystem* particles = path.empty() ? nullptr : ParticleSystem::create(path)) {
            // The screen centre, in the background's own coordinates.
            particles->setPosition(picture->convertToNodeSpace(centre));
            picture->addChild(particles, 0, kParticleTag);
        }
    }
}

void PageHome::onEnter()
{
    GDTPageBase::onEnter();
    // onEnter runs again when a scene pushed over this one closes. Without this flag each return
    // from the news would start another refresh, whose completion could push the news again.
    if (refreshRequested_) return;
    refreshRequested_ = true;
    // The refresh request blocks touches until its reply is in, so the page cannot be touched
    // before the player state arrives. A block held by the page itself would outlive a failed
    // refresh and leave its error dialog deaf.
    NotificationCenter::shared().addObserver(this, [this](Ref*) { updateUserComplete(); }, MainLayer::kUpdateUserComplete);
    if (MainLayer* layer = MainLayer::sharedObject()) layer->updateUser();
}

void PageHome::onExit()
{
    // The observers capture a plain pointer to the page, so none may outlast its time on screen.
    NotificationCenter::shared().removeAllObservers(this);
    GDTPageBase::onExit();
}

void PageHome::updateUserComplete()
{
    // Handles one completion only; later user refreshes must not bring up the dialogs again.
    NotificationCenter::shared().removeObserver(this, MainLayer::kUpdateUserComplete);
    GlobalConfig& config = *GlobalConfig::sharedObject();
    if (config.backgroundAvator) addHomeCharacter();

    // The order is a ranking, and only the first case that applies runs. A missing name comes
    // first, so a new player is asked for it before any news or tutorial.
    if (config.userName.empty()) {
        showNameInput();
    } else if (config.showInfo) {
        scheduleOnce("notice", [](float) {
            Director::shared().pushScene(PageWebView::sceneWithHTML(Settings::shared().contentUrl + "GDTNews/index.html", true));
        }, kDialogDelay);
    } else if (supportMessageWaits(*config.thread)) {
        GDTAlert::show("サポートより", "サポートよりメッセージが届いています、今すぐ確認しますか?", this, [](Ref* result) {
            auto* answer = dynamic_cast<Integer*>(result);
            MainLayer* layer = MainLayer::sharedObject();
            // Only the answer 1 opens the message page; any other result leaves the player here.
            if (answer && answer->value() == 1 && layer) layer->menuChange(MainLayer::kPageMessage);
        });
    } else if (config.tutorialFlg->has("eventranking") || config.tutorialFlg->has("eventraid")) {
        config.tutorial("albumManual", false);
    } else if (Item* stamina = config.findItem("item_event_stamina"); stamina && stamina->count > 0) {
        config.tutorial("staminaItem", false);
    }
}

void PageHome::addHomeCharacter()
{
    const std::string name = homeSkeletonName(leaderImageName(*GlobalConfig::sharedObject()));
    const std::string data = GDTUtil::path(name + ".json");
    const std::string atlas = GDTUtil::path(name + ".atlas");
    SkeletonNode* figure = data.empty() || atlas.empty() ? nullptr : SkeletonNode::create(data, atlas);
    // If the skeleton files are missing or fail to load, the page simply stays without a figure.
    if (!figure) return;
    figure->setPosition({Director::shared().visibleSize().width / 2 - 200, -30});
    figure->setScale(0.45f);
    figure->setAnimation(0, "body_normal", true);
    figure->setTimeScale(0.8f);
    // The old figure goes only after the new one has loaded, so a second call replaces it and
    // never shows two.
    removeChildByTag(kCharacterTag);
    addChild(figure, 1, kCharacterTag);
}

void PageHome::showNameInput()
{
    const std::string& current = GlobalConfig::sharedObject()->userName;
    GDTAlert* dialog = GDTAlert::showWithInput(kNameTitle, "", "", "完了", kNameHint, "", this,
                                               [this](Ref* result) { nameEntered(result); });
    if (TextField* field = dialog ? dialog->field(GDTAlert::kField1Tag) : nullptr; field && !current.empty())
        field->setString(current);
}

void PageHome::nameEntered(Ref* result)
{
    // A result that is not a dictionary counts as an empty name, which the length check refuses,
    // so the input comes back.
    auto* answer = dynamic_cast<Dictionary*>(result);
    const std::string name = answer ? answer->getString("field1") : std::string();
    if (!isAcceptableName(name)) {
        // The input dialog is still the open one: the error follows it a moment later, and
        // the input returns a moment after the error is closed.
        scheduleOnce("nameError", [this](float) {
            GDTAlert::show("エラー", kNameLengthError, "", "ＯＫ", this, [this](Ref*) {
                scheduleOnce("nameAgain", [this](float) { showNameInput(); }, kDialogDelay);
            });
        }, kDialogDelay);
        return;
    }
    GlobalConfig& config = *GlobalConfig::sharedObject();
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "nameChange");
    request->setString("userId", config.userId);
    request->setString("name", name);
    // The observer is in place before the request is posted, so the reply finds it.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { nameChangeResult(reply); },
                                             GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void PageHome::nameChangeResult(Ref* result)
{
    // Removed before anything else, so that replies to other requests, posted under the same
    // notification name, do not end up here.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    ApiReply reply = ApiReply::read(result);
    if (!reply.ok()) {
        showError(reply.message);
        return;
    }
    GlobalConfig& config = *GlobalConfig::sharedObject();
    // The reply is stored before the tutorial starts, so the tutorial runs on the updated player
    // data.
    config.updateUserInfo(reply.doc);
    config.tutorial("start", false);
}

void PageHome::showError(const std::string& message)
{
    GDTAlert::show("エラー", message, "", "ＯＫ", this, nullptr);
}

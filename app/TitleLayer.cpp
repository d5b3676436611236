/*
 * Runs the title screen, where a tap leads to data repair, a support mail, an account take-over or
 * the start of the game. Starting fetches info.dat, and its reply decides between a notice and the
 * next scene. Take-over and start listen to the same reply notification, so each handler removes
 * its observer on arrival, before a further request is made. Repair and a successful take-over
 * both end in the same start path, and the user id in GlobalConfig decides whether a take-over is
 * offered first.
 */
#include "app/TitleLayer.h"

#include "app/PolicyAcceptLayer.h"
#include "battle/TouchMarker.h"
#include "sound/SoundManager.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextField.h"
#include "engine/TextureCache.h"
#include "engine/TouchArea.h"
#include "engine/Value.h"
#include "main/MainLayer.h"
#include "net/ApiReply.h"
#include "net/GDTDownloader.h"
#include "net/GdtHttpRequest.h"
#include "script/util/TKSutil.h"
#include "platform/Mailer.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/TakeOverInput.h"

#include <rapidjson/document.h>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr const char* kReplyNotification = GdtHttpRequest::kNotification;
constexpr const char* kNetworkError = GdtHttpRequest::kNetworkError;
constexpr const char* kTakeOverKey = "takeOverInput";

// The request's reply: [Boolean ok, String text]. A malformed object counts as a failure.
bool readReply(Ref* object, std::string& text)
{
    // dynamic_cast yields null for a null or foreign object, so each later step tests its pointer.
    auto* reply = dynamic_cast<Array*>(object);
    auto* ok = reply ? reply->at<Boolean>(0) : nullptr;
    auto* body = reply ? reply->at<String>(1) : nullptr;
    // Filled on failure too, with the reply's own text if it has one, so the caller can always
    // show it.
    text = body ? body->value() : kNetworkError;
    return ok && ok->value() && body;
}

} // namespace

Scene* TitleLayer::scene()
{
    Scene* scene = Scene::create();
    scene->addChild(TitleLayer::create());
    scene->addChild(TouchMarker::create(), TouchMarker::kZOrder, TouchMarker::kTag);
    return scene;
}

TitleLayer* TitleLayer::create()
{
    auto* layer = new TitleLayer();
    layer->autorelease();
    layer->build();
    return layer;
}

void TitleLayer::build()
{
    setTouchMode(TouchMode::AllAtOnce);
    auto& frames = SpriteFrameCache::shared();
    frames.addSpriteFramesWithFile("title_images.plist");
    frames.addSpriteFramesWithFile("GDT_images.plist");

    const Size size = Director::shared().visibleSize();
    const float w = size.width, h = size.height;
    if (Sprite* base = Sprite::create("base_title.png")) {
        base->setPosition({w / 2, h / 2});
        addChild(base);
    }
    // An empty sprite stands in for a missing frame, because touchesBegan dereferences all three
    // button pointers without a test.
    auto button = [this](const char* frame, Vec2 position) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
        if (!sprite) sprite = Sprite::create();
        sprite->setPosition(position);
        addChild(sprite);
        return sprite;
    };
    // At 960 by 640 this is (280, 510); all three buttons share that height.
    startButton_ = button("main_start.png", {w / 2 - 200, h / 2 + 190});
    repairButton_ = button("main_recovery.png", {w / 2 + 107, h / 2 + 190});
    mailButton_ = button("main_mail.png", {w / 2 + 350, h / 2 + 190});

    const std::string& userId = GlobalConfig::sharedObject()->userId;
    // An empty id means that there is no account yet, so no ID line is shown.
    if (!userId.empty()) {
        if (Label* id = Label::create("ID:" + userId, kFont, 16, {640, 30}, TextHAlignment::Right, TextVAlignment::Top)) {
            id->setColor({142, 142, 142});
            id->setPosition({w / 2 - 370, h / 2 + 136});
            addChild(id);
        }
    }
    if (Label* version = Label::create(std::string("ver:") + kVersion, kFont, 30)) {
        version->setPosition({w - 100, 30});
        addChild(version);
    }
}

void TitleLayer::onEnter()
{
    Layer::onEnter();
    setTouchEnabled(true);
    SoundManager::sharedObject()->stopBGM();
}

void TitleLayer::onExit()
{
    setTouchEnabled(false);
    // The observers capture this layer, so a reply arriving after the title has gone must not
    // reach them.
    NotificationCenter::shared().removeAllObservers(this);
    // The take-over texts live only as long as the title is shown.
    takeOverId_.clear();
    takeOverPassword_.clear();
    Layer::onExit();
}

// Only the first touch of a set counts, and the first button hit in the order repair, mail, start
// takes it.
void TitleLayer::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    const Touch& touch = *touches.front();
    if (nodeContainsTouch(*repairButton_, touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        askRepair();
    } else if (nodeContainsTouch(*mailButton_, touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        openSupportMail();
    } else if (nodeContainsTouch(*startButton_, touch)) {
        if (GlobalConfig::sharedObject()->userId.empty()) {
            askTakeOver();
        } else {
            SoundManager::sharedObject()->playSE(SoundManager::kSelect);
            gameStart();
        }
    }
}

void TitleLayer::askRepair()
{
    GDTAlert::show("確認", "データ修復を実行します、よろしいですか？", "いいえ", "はい", this, [this](Ref* result) {
        auto* choice = dynamic_cast<Integer*>(result);
        // 1 stands for the second button, "はい"; any other result leaves the data alone.
        if (choice && choice->value() == 1) repair();
    });
}

// Forgets what was downloaded, deletes the files and goes through the normal start again. The
// configuration is saved before the deletion, so a stop in between cannot leave it claiming files
// that are gone.
void TitleLayer::repair()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->downloadCompleteFlg->remove("GDT");
    config->catalogVersion = 0;
    config->saveObject();
    const std::string& library = FileUtils::shared().libraryPath();
    // With an empty path the names below would become relative, and the deletion would hit
    // directories under the working directory.
    if (!library.empty()) {
        FileUtils::removeDirectoryTree(library + "GDT/");
        FileUtils::removeDirectoryTree(library + "GDT_script/");
    }
    // Textures already in memory would otherwise outlive the deleted files.
    TextureCache::shared().removeAllTextures();
    gameStart();
}

void TitleLayer::openSupportMail()
{
    const std::string body =
        GlobalConfig::sharedObject()->userId + "\n▽▼▽▼▽▼以下にお問い合せ内容を記述して下さい▽▼▽▼▽▼\n\n";
    // Without a mail program the player still learns where to write.
    RefPtr<TitleLayer> self(this);
    // self keeps the layer alive for as long as this callback exists, and isRunning stops the
    // dialog from opening when the title is no longer on screen.
    auto showAddress = [self] {
        if (!self->isRunning()) return;
        const std::string& address = Settings::shared().supportMail;
        // No address configured: there is nothing to show but the missing program.
        const std::string message = address.empty() ? std::string(kNoMailer) : std::string(kNoMailer) + "\n" + kWriteTo + address;
        GDTAlert::show("お問い合わせ", message, "", "ＯＫ", self.get(), nullptr);
    };
    // showAddress serves two cases: it is called here when openMailer returns false, and is handed
    // over as a callback as well.
    if (!Mailer::openMailer(Settings::shared().supportMail, "MR.BRASKOVEL Appサポート", body, showAddress)) showAddress();
}

// Offers the take-over to a player without an account; declining starts the game at once. The line
// breaks ending the message leave room for the red warning, which is a separate label added to the
// dialog's window.
void TitleLayer::askTakeOver()
{
    GDTAlert* dialog = GDTAlert::show(
        "確認",
        "Marvoskeld Appをご利用いただいている場合はお持ちのポイントを引継ぎすることが出来ます。\n"
        "引継ぎをしていただいた方にはアプリで使える鍵をプレゼント！\nデータ引継ぎを致しますか？\n\n\n\n\n　",
        "しない", "する", this, [this](Ref* result) {
            auto* choice = dynamic_cast<Integer*>(result);
            if (choice && choice->value() == 1)
                scheduleOnce(kTakeOverKey, [this](float) { showTakeOverInput(); }, 0.1f);
            else
                gameStart();
        });
    // The warning is an extra: when there is no window to hold it, the dialog stays as it is.
    if (!dialog || !dialog->window() || dialog->isInputMode()) return;
    Label* note = Label::create("※ゲームを始めた後にデータ引継ぎをした場合、\nプレイしたデータがリセットされますのでご注意下さい",
                                kFont, 20, {588, 0}, TextHAlignment::Center);
    if (!note) return;
    note->setColor({255, 0, 0});
    note->enableOutline({255, 0, 0}, 1);
    note->setPosition({297, 145});
    dialog->window()->addChild(note);
}

// Opens the input with the texts kept from the last try, then sends them as a moveUser request. A
// result other than 1 returns to the title without starting the game.
void TitleLayer::showTakeOverInput()
{
    ::showTakeOverInput(takeOverId_, takeOverPassword_, this, [this](Ref* result) {
        auto* answer = dynamic_cast<Dictionary*>(result);
        if (!answer || answer->getInt("result") != 1) return;
        takeOverId_ = answer->getString("field1");
        takeOverPassword_ = answer->getString("field2");
        Dictionary* request = Dictionary::create();
        request->setString("mode", "moveUser");
        request->setString("userId", GlobalConfig::sharedObject()->userId);
        request->setString("restoreId", takeOverId_);
        request->setString("restorePass", takeOverPassword_);
        // Added before the post so that the reply cannot be missed.
        NotificationCenter::shared().addObserver(this, [this](Ref* reply) { takeOverReplied(reply); },
                                                 kReplyNotification);
        GdtHttpRequest::post(this, Settings::shared().apiUrl, request);
    });
}

// Separates three endings. A failed transfer shows an error and leaves the title waiting, a
// success stores the new account and starts the game once the dialog is answered, and a refusal
// shows the server's message and then reopens the input.
void TitleLayer::takeOverReplied(Ref* result)
{
    NotificationCenter::shared().removeObserver(this, kReplyNotification);
    ApiReply reply = ApiReply::read(result);
    if (!reply.transferred()) {
        showError(reply.message);
        return;
    }
    if (reply.ok()) {
        // The texts are dropped only on success, since after a refusal the input opens with them
        // again.
        takeOverId_.clear();
        takeOverPassword_.clear();
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->updateUserInfo(reply.doc);
        config->saveObject();
        GDTAlert::show("確認", "データ移行が完了致しました", "", "ＯＫ", this, [this](Ref*) { gameStart(); });
        return;
    }
    GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, [this](Ref*) {
        scheduleOnce(kTakeOverKey, [this](float) { showTakeOverInput(); }, 0.1f);
    });
}

// Only sends the request; the decision falls in infoReplied. The observer goes in first so that
// the reply finds it.
void TitleLayer::gameStart()
{
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { infoReplied(reply); }, kReplyNotification);
    GdtHttpRequest::get(this, Settings::shared().contentUrl + "info.dat");
}

// usable is set only at the very end, so each early return reports a failure. For example "{}" is
// usable with no maintenance text, version 0 and no lastInfo, while a version given as the text
// "1.2" makes the whole reply unusable.
TitleLayer::Info TitleLayer::readInfo(const std::string& text)
{
    Info info;
    rapidjson::Document doc;
    if (!TKSutil::parseJson(text, doc) || !doc.IsObject()) return info;
    auto maintenance = doc.FindMember("maintenance");
    if (maintenance != doc.MemberEnd()) {
        if (!maintenance->value.IsString()) return info;
        info.maintenance = maintenance->value.GetString();
    }
    auto version = doc.FindMember("version");
    if (version != doc.MemberEnd()) {
        if (!version->value.IsNumber()) return info;
        info.version = version->value.GetDouble();
    }
    auto lastInfo = doc.FindMember("lastinfo");
    if (lastInfo != doc.MemberEnd()) {
        // Compared with and stored over the remembered number: only a plain count will do.
        const std::optional<int> number = GDTDownloader::versionNumber(lastInfo->value);
        if (!number) return info;
        info.lastInfo = *number;
    }
    info.usable = true;
    return info;
}

// Checks in a fixed order: transfer, readable content, news number, maintenance, version. The news
// number is saved before the last two, so it is kept even when one of them stops the start.
void TitleLayer::infoReplied(Ref* result)
{
    NotificationCenter::shared().removeObserver(this, kReplyNotification);
    std::string text;
    if (!readReply(result, text)) {
        showError(text);
        return;
    }
    const Info info = readInfo(text);
    if (!info.usable) {
        showError(kNetworkError);
        return;
    }
    GlobalConfig* config = GlobalConfig::sharedObject();
    if (info.lastInfo) {
        // With 5 remembered, a 7 sets showInfo and is stored; another 5 leaves showInfo as it was,
        // and a 3 is stored without setting it.
        if (*info.lastInfo > config->lastInfo) config->showInfo = true;
        config->lastInfo = *info.lastInfo;
        config->saveObject();
    }
    if (!info.maintenance.empty()) {
        GDTAlert::show("メンテナンス中です", info.maintenance, "", "ＯＫ", this, nullptr);
        return;
    }
    // 1.2 stops the start here, while 1.0 or a missing version, read as 0, passes.
    if (info.version > kVersionNumber) {
        GDTAlert::show("アップデートのお知らせ",
                       "アプリケーションのバージョンが更新されています。\nアプリを最新のバージョンへアップデートして下さい。",
                       "", "ＯＫ", this, nullptr);
        return;
    }
    // From here the scene is being replaced, so another tap must not begin a second start.
    setTouchEnabled(false);
    // Only the key's presence counts, not its value; PolicyAcceptLayer::accept writes it.
    if (config->tutorialFlg->has("policyAccept"))
        Director::shared().replaceScene(MainLayer::scene(MainLayer::kFromTitle));
    else
        Director::shared().replaceScene(PolicyAcceptLayer::scene());
}

// The dialog has no follow-up action, so the player stays on the title and can tap start again.
void TitleLayer::showError(const std::string& message)
{
    GDTAlert::show("エラー", message, "", "ＯＫ", this, nullptr);
}

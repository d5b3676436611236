#include "app/TitleLayer.h"

#include "ScreenFixture.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/TextField.h"
#include "platform/Mailer.h"
#include "platform/OpenUDIDBridge.h"
#include "platform/SystemOpener.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <rapidjson/document.h>

#include <fstream>
#include <optional>

using namespace engine;

namespace {

constexpr const char* kTakeOverQuestion = "データ引継ぎを致しますか？";

class TitleTest : public TitleScreenTest {
protected:
    // Start with an account (no take-over question) and wait for what the start leads to.
    void startWithAccount(const std::function<bool()>& outcome)
    {
        GlobalConfig::sharedObject()->userId = "u-test";
        ASSERT_TRUE(driver.tapFrame("main_start.png"));
        ASSERT_TRUE(playUntil(outcome)) << driver.describeScreen();
    }
    // A new account on the server and its take-over password.
    std::pair<std::string, std::string> accountWithPassword()
    {
        rapidjson::Document login;
        login.Parse(callServer(*server, R"({"mode": "login", "userId": ""})").c_str());
        const std::string id = login.IsObject() && login.HasMember("userId") ? login["userId"].GetString() : "";
        rapidjson::Document password;
        password.Parse(callServer(*server, R"({"mode": "getPassword", "userId": ")" + id + "\"}").c_str());
        const std::string pass = password.IsObject() && password.HasMember("password") ? password["password"].GetString() : "";
        return {id, pass};
    }
    static bool onTitle() { return sceneShows("TitleLayer"); }
    static bool onTerms() { return sceneShows("PolicyAcceptLayer"); }
};

} // namespace

// What info.dat says decides the start: notices stop it, a version up to 1.1 lets it through,
// a notice number that is no plain count makes the file unusable.
TEST_F(TitleTest, InfoFileDecidesTheStart)
{
    struct Case {
        const char* info;
        const char* shown;  // dialog title, or none when the terms open
    };
    const Case cases[] = {
        {R"({"maintenance": "ただいま点検中", "version": 1.1})", "メンテナンス中です"},
        {R"({"maintenance": "ただいま点検中", "version": 2})", "メンテナンス中です"},
        {R"({"maintenance": "", "version": 1.11})", "アップデートのお知らせ"},
        {R"({"maintenance": "", "version": 2})", "アップデートのお知らせ"},
        {R"({"maintenance": "", "version": "1.0"})", "エラー"},
        {R"({"maintenance": "", "version": 1, "lastinfo": 1e308})", "エラー"},
        {R"({"maintenance": "", "version": 1.1})", nullptr},
        {R"({"maintenance": "", "version": 1})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        ASSERT_TRUE(server->setInfo(c.info));
        if (c.shown) {
            startWithAccount([&] { return GDTAlert::isDisplayed() && textVisible(c.shown); });
            if (std::string(c.shown) == "メンテナンス中です") {
                EXPECT_TRUE(textVisible("ただいま点検中"));
            }
            settle();
            // One-button dialogs hold their button in the second slot.
            EXPECT_EQ(GDTAlert::openDialog()->window()->childByTag(0), nullptr);
            EXPECT_NE(GDTAlert::openDialog()->window()->childByTag(1), nullptr);
            ASSERT_TRUE(driver.tapText("ＯＫ"));
            settle();
            EXPECT_TRUE(onTitle());
        } else {
            startWithAccount([] { return onTerms(); });
            Director::shared().replaceScene(TitleLayer::scene());
            ASSERT_TRUE(playUntil([] { return onTitle(); }));
        }
    }
}

// The newest notice number is kept; only a higher one marks the notices unread, and it is saved.
TEST_F(TitleTest, LastInfoMarksNewNotices)
{
    struct Case {
        int stored;
        bool showInfo;
        const char* lastinfo;  // JSON member text, or empty for none
        int expectedLast;
        bool expectedShow;
    };
    const Case cases[] = {
        {5, false, R"("lastinfo": 5,)", 5, false},
        {5, false, R"("lastinfo": 3,)", 3, false},
        {5, false, R"("lastinfo": 6,)", 6, true},
        {5, true, "", 5, true},
    };
    GlobalConfig* config = GlobalConfig::sharedObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastinfo);
        config->lastInfo = c.stored;
        config->showInfo = c.showInfo;
        // Maintenance keeps the player on the title, and the number still counts.
        ASSERT_TRUE(server->setInfo(std::string("{") + c.lastinfo + R"("maintenance": "点検中", "version": 1})"));
        startWithAccount([] { return GDTAlert::isDisplayed(); });
        EXPECT_EQ(config->lastInfo, c.expectedLast);
        EXPECT_EQ(config->showInfo, c.expectedShow);
        rapidjson::Document saved;
        saved.Parse(FileUtils::readFileAt(config->configPath()).c_str());
        ASSERT_TRUE(saved.IsObject());
        if (*c.lastinfo) {
            EXPECT_EQ(saved["lastInfo"].GetInt(), c.expectedLast);
        }
        GDTAlert::close();
    }
}

// Without an account every start asks about a take-over first; "しない" starts.
TEST_F(TitleTest, NewPlayerIsAskedAboutTakeOverEveryTime)
{
    ASSERT_TRUE(server->setInfo(R"({"maintenance": "点検中", "version": 1})"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(driver.tapFrame("main_start.png"));
        settle();
        ASSERT_TRUE(textVisible(kTakeOverQuestion)) << driver.describeScreen();
        EXPECT_TRUE(textVisible("※ゲームを始めた後にデータ引継ぎをした場合、\nプレイしたデータがリセットされますのでご注意下さい"));
        ASSERT_TRUE(driver.tapText("しない"));
        settle();
        ASSERT_TRUE(playUntil([&] { return textVisible("メンテナンス中です"); })) << driver.describeScreen();
        settle();
        ASSERT_TRUE(driver.tapText("ＯＫ"));
        settle();
    }
    ASSERT_TRUE(server->setInfo(""));
    ASSERT_TRUE(driver.tapFrame("main_start.png"));
    settle();
    ASSERT_TRUE(driver.tapText("しない"));
    settle();
    EXPECT_TRUE(playUntil([] { return onTerms(); }));
}

// A refused take-over offers the input again with the texts typed (the password masked); the
// right ones move the account here and start.
TEST_F(TitleTest, TakeOverRetriesWithTypedTextsThenMovesTheAccount)
{
    const auto [id, password] = accountWithPassword();
    ASSERT_FALSE(id.empty());
    ASSERT_FALSE(password.empty());
    auto openInput = [&] {
        ASSERT_TRUE(driver.tapFrame("main_start.png"));
        settle();
        ASSERT_TRUE(tapDialogButton(1));
        // The question shrinks, the input opens 0.1 s later and grows.
        driver.advanceTime(0.6);
        ASSERT_TRUE(GDTAlert::isDisplayed() && GDTAlert::openDialog()->isInputMode()) << driver.describeScreen();
    };
    openInput();
    GDTAlert* dialog = GDTAlert::openDialog();
    EXPECT_TRUE(dialog->field(GDTAlert::kField2Tag)->isSecureTextEntry());
    dialog->field(GDTAlert::kField1Tag)->setString(id);
    dialog->field(GDTAlert::kField2Tag)->setString("wrong-password");
    ASSERT_TRUE(driver.tapText("引き継ぎ"));
    settle();
    ASSERT_TRUE(playUntil([&] { return textVisible("IDまたはパスワードが違います。"); })) << driver.describeScreen();
    EXPECT_FALSE(driver.isTextVisible("wrong-password"));
    settle();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    ASSERT_TRUE(playUntil([] { return GDTAlert::isDisplayed() && GDTAlert::openDialog()->isInputMode(); }));
    settle();
    dialog = GDTAlert::openDialog();
    EXPECT_EQ(dialog->field(GDTAlert::kField1Tag)->string(), id);
    EXPECT_EQ(dialog->field(GDTAlert::kField2Tag)->string(), "wrong-password");
    EXPECT_TRUE(dialog->field(GDTAlert::kField2Tag)->isSecureTextEntry());
    EXPECT_TRUE(GlobalConfig::sharedObject()->userId.empty());

    dialog->field(GDTAlert::kField2Tag)->setString(password);
    ASSERT_TRUE(driver.tapText("引き継ぎ"));
    settle();
    ASSERT_TRUE(playUntil([&] { return textVisible("データ移行が完了致しました"); })) << driver.describeScreen();
    EXPECT_EQ(GlobalConfig::sharedObject()->userId, id);
    settle();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    EXPECT_TRUE(playUntil([] { return onTerms(); }));
}

// "キャンセル" sends nothing and leaves the player as he was.
TEST_F(TitleTest, CancelledTakeOverSendsNothing)
{
    ASSERT_TRUE(driver.tapFrame("main_start.png"));
    settle();
    ASSERT_TRUE(tapDialogButton(1));
    driver.advanceTime(0.6);
    ASSERT_TRUE(driver.tapText("キャンセル"));
    settle();
    driver.advanceTime(1);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_FALSE(sceneShows("GdtHttpRequest"));
    EXPECT_TRUE(onTitle());
}

// The repair forgets the downloaded set and its files, then starts again.
TEST_F(TitleTest, RepairForgetsTheDownloadedSet)
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->userId = "u-test";
    const std::string library = FileUtils::shared().libraryPath();
    for (const char* file : {"GDT/GDT_avator.json", "GDT_script/system.dat", "other/keep.dat"}) {
        std::filesystem::create_directories(std::filesystem::path(library + file).parent_path());
        std::ofstream(library + file) << "x";
    }
    auto setDownloaded = [&] {
        config->downloadCompleteFlg->setBool("GDT", true);
        config->downloadCompleteFlg->setBool("GDT_album1", true);
        config->catalogVersion = 7;
    };

    setDownloaded();
    ASSERT_TRUE(driver.tapFrame("main_recovery.png"));
    settle();
    ASSERT_TRUE(textVisible("データ修復を実行します、よろしいですか？"));
    ASSERT_TRUE(driver.tapText("いいえ"));
    settle();
    EXPECT_EQ(config->catalogVersion, 7u);
    EXPECT_TRUE(std::filesystem::exists(library + "GDT/GDT_avator.json"));

    ASSERT_TRUE(driver.tapFrame("main_recovery.png"));
    settle();
    ASSERT_TRUE(driver.tapText("はい"));
    settle();
    EXPECT_EQ(config->catalogVersion, 0u);
    EXPECT_FALSE(config->downloadCompleteFlg->has("GDT"));
    EXPECT_TRUE(config->downloadCompleteFlg->has("GDT_album1"));
    EXPECT_FALSE(std::filesystem::exists(library + "GDT"));
    EXPECT_FALSE(std::filesystem::exists(library + "GDT_script"));
    EXPECT_TRUE(std::filesystem::exists(library + "other/keep.dat"));
    rapidjson::Document saved;
    saved.Parse(FileUtils::readFileAt(config->configPath()).c_str());
    ASSERT_TRUE(saved.IsObject());
    EXPECT_EQ(saved["catalogVersion"].GetInt(), 0);
    EXPECT_TRUE(playUntil([] { return onTerms(); }));
}

// The support mail goes to the configured address with the player's id on the first line.
TEST_F(TitleTest, SupportMailCarriesTheUserId)
{
    for (const std::string id : {"", "u-42"}) {
        opened.clear();
        GlobalConfig::sharedObject()->userId = id;
        ASSERT_TRUE(driver.tapFrame("main_mail.png"));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].back(),
                  MailerBridge::mailtoURL("support@example.com", "MR.BRASKOVEL Appサポート",
                                          id + "\n▽▼▽▼▽▼以下にお問い合せ内容を記述して下さい▽▼▽▼▽▼\n\n"));
    }
}

// Without a mail program the button shows the support address instead of doing nothing:
// whether the opener cannot start at all or starts and finds no program for the address.
// Without a configured address only the missing program is told.
TEST_F(TitleTest, SupportMailWithoutAMailProgramShowsTheAddress)
{
    struct Case {
        bool openerStarts;
        const char* address;
    };
    for (const Case& c : {Case{false, "support@example.com"}, Case{true, "support@example.com"}, Case{false, ""}}) {
        SCOPED_TRACE(std::string(c.openerStarts ? "the opener fails afterwards, " : "no opener, ") + c.address);
        opened.clear();
        Settings::shared().supportMail = c.address;
        if (c.openerStarts) {
            SystemOpener::setLauncher({});
            SystemOpener::setCommand("false");
        } else {
            SystemOpener::setLauncher([this](const std::vector<std::string>& argv) {
                opened.push_back(argv);
                return false;
            });
        }
        ASSERT_TRUE(driver.tapFrame("main_mail.png"));
        EXPECT_TRUE(playUntil([&] { return textVisible(TitleLayer::kNoMailer); }, 10)) << driver.describeScreen();
        if (!c.openerStarts) {
            EXPECT_EQ(opened.size(), 1u) << "the mail program is tried first";
        }
        EXPECT_TRUE(textVisible("お問い合わせ"));
        if (*c.address) {
            EXPECT_TRUE(textVisible(c.address));
            EXPECT_TRUE(textVisible("下記のアドレスまでお問い合わせ下さい。"));
        } else {
            EXPECT_FALSE(textVisible("下記のアドレス"));
        }
        settle();
        ASSERT_TRUE(driver.tapText("ＯＫ"));
        settle();
        EXPECT_FALSE(GDTAlert::isDisplayed());
        EXPECT_TRUE(onTitle());
    }
    SystemOpener::setCommand("");
}

// No server: the network error, and the title stays usable.
TEST_F(TitleTest, UnreachableServerKeepsTheTitle)
{
    server.reset();
    startWithAccount([&] { return textVisible("ネットワーク接続エラーが発生しました。"); });
    settle();
    ASSERT_TRUE(driver.tapText("ＯＫ"));
    settle();
    EXPECT_TRUE(onTitle());
    EXPECT_FALSE(GDTAlert::isDisplayed());
}

// Only an object with members of the right types is usable; missing members are neutral.
TEST(TitleInfo, ReadsOnlyWellTypedFiles)
{
    struct Case {
        const char* text;
        bool usable;
        double version;
        std::optional<int> lastInfo;
    };
    const Case cases[] = {
        {R"({"maintenance": "", "version": 1.11, "lastinfo": 4})", true, 1.11, 4},
        {R"({"version": 1})", true, 1, std::nullopt},
        {R"({})", true, 0, std::nullopt},
        {R"({"maintenance": 0, "version": 1})", false, 0, std::nullopt},
        {R"({"version": "2"})", false, 0, std::nullopt},
        {R"({"lastinfo": "9"})", false, 0, std::nullopt},
        // A notice number is a plain count: anything else makes the file unusable.
        {R"({"lastinfo": 1e30})", false, 0, std::nullopt},
        {R"({"lastinfo": -3})", false, 0, std::nullopt},
        {R"({"lastinfo": 2.5})", false, 0, std::nullopt},
        {R"({"lastinfo": 2147483646})", true, 0, 2147483646},
        {R"([1, 2])", false, 0, std::nullopt},
        {R"({"version": 1)", false, 0, std::nullopt},
        {"", false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const TitleLayer::Info info = TitleLayer::readInfo(c.text);
        EXPECT_EQ(info.usable, c.usable) << c.text;
        if (!c.usable) continue;
        EXPECT_DOUBLE_EQ(info.version, c.version) << c.text;
        EXPECT_EQ(info.lastInfo, c.lastInfo) << c.text;
    }
}

// Nothing on the title needs the device identifier, so the title does not ask the shell for it.
TEST_F(TitleTest, DoesNotAskForTheDeviceIdentifier)
{
    struct Listener : Ref {
        std::vector<std::string> identifiers;
    };
    RefPtr<Listener> listener(makeAutoreleased<Listener>());
    NotificationCenter::shared().addObserver(
        listener.get(),
        [l = listener.get()](Ref* object) {
            if (auto* text = dynamic_cast<String*>(object)) l->identifiers.push_back(text->value());
        },
        OpenUDIDBridge::kNotification);
    RefPtr<TitleLayer> title(TitleLayer::create());
    driver.advanceFrames(3);
    EXPECT_TRUE(listener->identifiers.empty());
    NotificationCenter::shared().removeAllObservers(listener.get());
}

// A title replaced while its request is on the way is left alone by the late reply, and
// touches work again.
TEST_F(TitleTest, LateReplyAfterTheTitleLeft)
{
    ASSERT_TRUE(server->fault("hang", 1, "/content/info.dat", 300));
    GlobalConfig::sharedObject()->userId = "u-test";
    ASSERT_TRUE(driver.tapFrame("main_start.png"));
    ASSERT_TRUE(sceneShows("GdtHttpRequest"));
    Director::shared().replaceScene(Scene::create());
    driver.advanceFrames(2);
    ASSERT_FALSE(onTitle());
    // Long enough for the held reply to arrive.
    playUntil([] { return false; }, 0.6);
    EXPECT_FALSE(GDTAlert::isDisplayed());
    EXPECT_FALSE(onTerms());
    EXPECT_TRUE(TouchDispatcher::shared().isDispatchEvents());
}

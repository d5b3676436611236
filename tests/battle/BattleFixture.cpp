#include "BattleFixture.h"

#include "app/BattleStart.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "main/MainLayer.h"
#include "main/PageRegistry.h"
#include "main/WindowPresenters.h"
#include "net/GdtHttpRequest.h"
#include "records/QuizData.h"
#include "state/GlobalConfig.h"
#include "tests/support/SampleContent.h"
#include "widgets/GDTAlert.h"

#include <chrono>
#include <random>
#include <thread>

using namespace engine;

namespace {

// atHome() recognises the page by this kind name, so the two strings must stay the same. It serves
// as home page and quest map alike, and atHome() does not tell them apart.
class HomeStandIn : public Node {
public:
    std::string kindName() const override { return "HomeStandIn"; }
};

Node* find(Node* root, const std::string& kind)
{
    return testsupport::SceneTest::findKind(root, kind);
}

} // namespace

void BattleTest::SetUp()
{
    static int serial = 0;
    // The process id keeps test processes running side by side apart, and the serial separates the
    // tests within one process.
    dir = std::filesystem::temp_directory_path() / ("battle-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(dir);
    auto& files = FileUtils::shared();
    // The client's directory is one for the whole process and, unlike dir, is not removed in
    // TearDown, so files written there outlast a test.
    static const std::filesystem::path client = std::filesystem::temp_directory_path() / ("battle-client-" + std::to_string(getpid()));
    ASSERT_TRUE(files.setWritablePath(client.string()));
    ASSERT_TRUE(files.setLibraryPath((client / "library").string()));
    files.setResourceRoot((testsupport::sampleContentDir() / "app").string());

    GlobalConfig* config = GlobalConfig::sharedObject();
    // The configuration object is shared by all tests of the process, so what an earlier one left
    // is reset by hand. The empty userId also gives the check after the login its meaning.
    config->userId.clear();
    config->catalogVersion = 0;
    config->downloadCompleteFlg->clear();
    config->tutorialFlg->clear();
    config->pageParams = Dictionary::create();
    config->storyBlock = nullptr;
    config->showInfo = false;
    config->battleSpeed = 0.5f;
    config->setExtraMember(nullptr);

    testsupport::ServerProcess::Options options;
    options.dataDir = dir / "server";
    options.contentDir = testsupport::sampleContentDir() / "serve";
    // The server has to exist before the settings are filled, as both addresses come from it, and
    // the settings must be in place before the main scene opens and logs in.
    server = std::make_unique<testsupport::ServerProcess>(options);
    ASSERT_TRUE(server->running()) << server->error();
    Settings::shared().apiUrl = server->url("/gdt");
    Settings::shared().contentUrl = server->url("/content/");
    BattleStart::install();
    installWindowPresenters(*config);
    // Like the home page, the stand-in asks for the user refresh (the login the first time).
    PageRegistry::registerPage(MainLayer::kPageHome, [](Dictionary*) -> Node* {
        if (MainLayer* main = MainLayer::sharedObject()) main->updateUser();
        return makeAutoreleased<HomeStandIn>();
    });
    // A battle of a quest area goes back to its quest map.
    PageRegistry::registerPage(MainLayer::kPageQuestMap, [](Dictionary*) -> Node* { return makeAutoreleased<HomeStandIn>(); });
    // Static because the callback below captures nothing and is called long after SetUp has
    // returned. Seeding again for each test makes its chances independent of the tests that ran
    // before.
    static std::mt19937 chances;
    chances.seed(1234);
    setRandom32Source([] { return static_cast<uint32_t>(chances()); });

    SceneTest::SetUp();
    // Setting the chance from the frame hook covers each new battle layer and lets a test change
    // boutChance in the middle of a battle. A negative value leaves the layer alone.
    driver.setFrameHook([this] {
        if (BattleLayer* layer = boutChance >= 0 ? battle() : nullptr)
            if (layer->state() == BattleLayer::kChoosing) layer->setBoutChance(boutChance);
        return true;
    });
    bool loggedIn = false;
    RefPtr<Node> observer(Node::create());
    // Registered before the main scene opens, so that even a quick login cannot be missed.
    NotificationCenter::shared().addObserver(observer.get(), [&](Ref*) { loggedIn = true; }, MainLayer::kUpdateUserComplete);
    Director::shared().replaceScene(MainLayer::scene(MainLayer::kFromTitle));
    ASSERT_TRUE(playUntil([&] { return loggedIn; }, 120)) << "no login";
    NotificationCenter::shared().removeObserver(observer.get(), MainLayer::kUpdateUserComplete);
    GDTAlert::close();
    ASSERT_FALSE(config->userId.empty());
    // The battle's own tutorials were seen before; a test that wants them clears the flags.
    for (const char* key : {"firstBattle", "skillMax"}) config->tutorialFlg->setBool(key, true);
}

void BattleTest::TearDown()
{
    GDTAlert::close();
    SceneTest::TearDown();
    // Gives running requests up to 1000 × 10 ms = 10 seconds to end while the server is still
    // there; after that the teardown goes on regardless.
    for (int i = 0; i < 1000 && GdtHttpRequest::activeWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setRandom32Source({});
    PageRegistry::restoreBuiltPages();
    // The server goes before its data directory, which lies inside dir. The error code keeps a
    // failed removal from throwing.
    server.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// Looks through the running scene on every call, so the result follows scene changes. It is null
// while no battle is shown, and a pointer kept from an earlier call may outlive its layer.
BattleLayer* BattleTest::battle() const
{
    Scene* running = Director::shared().runningScene();
    return running ? dynamic_cast<BattleLayer*>(find(running, "BattleLayer")) : nullptr;
}

BattleLayer* BattleTest::startBattle(const std::string& areaId, int partyIdx, bool waitForCards)
{
    std::string failure;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions returning
    // void. After a failure the method goes on and may return null, which the caller must check.
    EXPECT_TRUE(BattleStart::start(areaId, partyIdx, 0, failure)) << failure;
    EXPECT_TRUE(playUntil([&] { return battle() != nullptr; }, 10)) << "no battle scene";
    if (waitForCards) {
        EXPECT_TRUE(waitForState(BattleLayer::kChoosing)) << "no question cards";
    }
    return battle();
}

bool BattleTest::waitForState(int state, double seconds)
{
    return playUntil([&] { return battle() && battle()->state() == state; }, seconds);
}

bool BattleTest::chooseCard(size_t index)
{
    BattleLayer* layer = battle();
    if (!layer || layer->state() != BattleLayer::kChoosing) return false;
    Node* card = layer->cardLayer()->children().at(index);
    // Half the card's size in its own coordinates, converted to world space, is the centre of the
    // card wherever it is drawn.
    driver.tap(card->convertToWorldSpace({card->contentSize().width / 2, card->contentSize().height / 2}));
    return waitForState(BattleLayer::kAnswering);
}

bool BattleTest::tapAnswer(const std::string& label)
{
    // The label ends up between double quotes in a script line, so quotes and backslashes get a
    // backslash in front: a"b becomes a\"b. Going byte by byte is fine for Japanese text, as no
    // byte of a multi-byte UTF-8 character equals either sign.
    std::string escaped;
    for (char c : label) escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return play("tap-text \"" + escaped + "\"");
}

bool BattleTest::answer(bool right)
{
    BattleLayer* layer = battle();
    QuizData* quiz = layer ? layer->currentQuestion() : nullptr;
    if (!quiz) return false;
    // Nothing to tap for a question without answers (or of a type the game does not know):
    // the player can only let the clock run out.
    const bool sortable = quiz->type == "sort" && quiz->answers.size() >= 4;
    const bool multi = quiz->type == "multi" && !quiz->answers.empty() && !quiz->wrongAnswers.empty();
    const bool normal = quiz->type != "sort" && quiz->type != "multi" && quiz->answers.size() >= 2;
    if (!sortable && !multi && !normal) {
        // On this path the argument right has no effect and the result is true.
        driver.advanceTime(20.5);
        return true;
    }
    if (normal) {
        if (right) return tapAnswer(quiz->answers.at(0));
        // Of the wrong answers only one that is on screen can be tapped. Comparing texts also
        // skips a wrong answer worded like the right one.
        for (const std::string& text : quiz->answers)
            if (text != quiz->answers.at(0) && driver.isTextVisible(text)) return tapAnswer(text);
        return false;
    }
    if (multi) {
        if (right) {
            for (const std::string& text : quiz->answers)
                if (!tapAnswer(text)) return false;
        } else if (!tapAnswer(quiz->wrongAnswers.at(0))) {
            // One wrong choice is enough to spoil a multi question, whereas a right reply needs
            // every entry of answers tapped.
            return false;
        }
        return play("tap-frame \"question_ok.png\"");
    }
    std::vector<std::string> order = quiz->answers;
    // The list is in the right order, so swapping the first two, 1-2-3-4 into 2-1-3-4, gives a
    // wrong one. It is done on a copy, leaving the question itself unchanged.
    if (!right) std::swap(order[0], order[1]);
    for (const std::string& text : order)
        if (!tapAnswer(text)) return false;
    return play("tap-frame \"question_ok.png\"");
}

bool BattleTest::play(const std::string& lines)
{
    driver::Driver::Result result = driver.runSource(lines);
    EXPECT_TRUE(result.ok) << result.message;
    return result.ok;
}

bool BattleTest::atHome() const
{
    MainLayer* main = MainLayer::sharedObject();
    Node* page = main ? main->getMenuContents() : nullptr;
    return page && page->kindName() == "HomeStandIn" && Director::shared().runningScene() == main->parent();
}

std::string BattleTest::battleReply(const std::string& waves, const std::string& extra) const
{
    // extra is pasted directly behind the last value, so unless empty it must begin with a comma.
    // The questions get the ids 100 to 104.
    return R"({"success": true, "battleId": 4242, "battleDat": {"bgImage": "bg_battle_001.jpg", "bgmFile": "", "enemies": )" +
           waves + R"(, "dropData": []}, "quizData": )" + normalQuestions(100) + R"(, "hardQuiz": [], "majority": [])" +
           extra + "}";
}

std::string BattleTest::normalQuestions(int firstId, int count, const std::string& type)
{
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(firstId + i);
        if (i) list += ", ";
        list += R"({"quizId": )" + id + R"(, "difficult": 1, "correctPer": 50, "genre": "雑学", "type": ")" + type +
                R"(", "question": "問題)" + id + R"(の答えは？", "attribute": 15, )";
        // answer() counts on these layouts: multi puts the right texts in answer and the wrong
        // ones in hazure, sort lists four texts in their right order, and any other type puts the
        // right text first. With id 100 that is 正解100, followed by 誤答100A to 誤答100C.
        if (type == "multi")
            list += R"("answer": ["正解)" + id + R"(A", "正解)" + id + R"(B"], "hazure": ["誤答)" + id + R"(A", "誤答)" + id + R"(B"]})";
        else if (type == "sort")
            list += R"("answer": ["一番)" + id + R"(", "二番)" + id + R"(", "三番)" + id + R"(", "四番)" + id + R"("]})";
        else
            list += R"("answer": ["正解)" + id + R"(", "誤答)" + id + R"(A", "誤答)" + id + R"(B", "誤答)" + id + R"(C"]})";
    }
    return list + "]";
}

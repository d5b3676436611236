#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/IdlingResources.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/TextField.h"
#include "engine/TextInput.h"
#include "engine/TouchDispatcher.h"
#include "engine/driver/Driver.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace engine;
using namespace engine::driver;

namespace {

// A page that acts on the first button containing the touch when it ends, as game pages do.
class Page : public Layer {
public:
    Page()
    {
        setTouchEnabled(true);
        setTouchMode(TouchMode::OneByOne);
    }
    bool touchBegan(Touch*) override { return true; }
    void touchEnded(Touch* touch) override
    {
        for (auto& [node, name] : buttons)
            if (sceneBoundsContain(node, touch->location())) {
                pressed.push_back(name);
                return;
            }
        pressed.push_back("<nothing>");
    }
    static bool sceneBoundsContain(Node* node, Vec2 point)
    {
        Vec2 local = node->convertToNodeSpace(point);
        return local.x >= 0 && local.y >= 0 && local.x <= node->contentSize().width && local.y <= node->contentSize().height;
    }
    std::vector<std::pair<Node*, std::string>> buttons;
    std::vector<std::string> pressed;
    std::vector<Vec2> moves;
    void touchMoved(Touch* touch) override { moves.push_back(touch->location()); }
};

// A small node that takes touches itself, like a button widget.
class Button : public Node, public TargetedTouchDelegate {
public:
    void onEnter() override
    {
        Node::onEnter();
        TouchDispatcher::shared().addTargetedDelegate(this, -10, true);
    }
    void onExit() override
    {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        Node::onExit();
    }
    bool touchBegan(Touch* touch) override { return Page::sceneBoundsContain(this, touch->location()); }
    void touchEnded(Touch*) override { ++presses; }
    std::string kindName() const override { return "Button"; }
    int presses = 0;
};

class Picture : public Node {
public:
    explicit Picture(std::string name) : name_(std::move(name)) {}
    std::string kindName() const override { return "Sprite"; }
    std::string displayedImageName() const override { return name_; }

private:
    std::string name_;
};

Label* label(const std::string& text)
{
    Label* l = Label::create(text, "fonts/MTLmr3m.ttf", 24);
    EXPECT_NE(l, nullptr);
    return l;
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::create();
        page = makeAutoreleased<Page>();
        scene->addChild(page);
        Director::shared().runWithScene(scene);
    }
    void TearDown() override
    {
        Director::shared().end();
        TouchDispatcher::shared().removeAllDelegates();
        AutoreleasePool::drain();
    }
    // A button of 200 × 80 with its caption centred in it.
    Node* addButton(const std::string& caption, Vec2 position)
    {
        Node* button = Node::create();
        button->setContentSize({200, 80});
        button->setPosition(position);
        Label* text = label(caption);
        text->setAnchorPoint({0.5f, 0.5f});
        text->setPosition({100, 40});
        button->addChild(text);
        page->addChild(button);
        page->buttons.emplace_back(button, caption);
        return button;
    }

    Scene* scene = nullptr;
    Page* page = nullptr;
    Driver driver;
};

} // namespace

// A player's script: the caption's button is pressed, and the other one is not.
TEST_F(DriverTest, TapTextPressesTheCaptionedButton)
{
    addButton("いいえ", {200, 100});
    addButton("はい", {500, 100});
    Driver::Result result = driver.runSource("expect-text \"はい\"\ntap-text \"はい\"\ntap-text \"いい\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(page->pressed, (std::vector<std::string>{"はい", "いいえ"}));
}

// A label that sticks out of its button still presses the button: the tap goes to the
// centre of the touch-handling node it belongs to.
TEST_F(DriverTest, TapTextAimsAtTheButtonTheLabelBelongsTo)
{
    auto* button = makeAutoreleased<Button>();
    button->setContentSize({100, 60});
    button->setPosition({400, 300});
    Label* caption = label("とても長いボタンの説明文です");
    caption->setAnchorPoint({0, 0.5f});
    caption->setPosition({60, 30});  // starts inside, ends far outside the button
    button->addChild(caption);
    page->addChild(button);
    driver.advanceFrames(1);

    ASSERT_TRUE(driver.tapText("説明文"));
    EXPECT_EQ(button->presses, 1);
    EXPECT_TRUE(page->pressed.empty()) << "the button swallows the touch";
}

// Hidden, transparent and off-screen texts are not on screen.
TEST_F(DriverTest, OnlyVisibleTextsCount)
{
    Node* hiddenParent = Node::create();
    hiddenParent->setVisible(false);
    Label* inHidden = label("隠れた親");
    hiddenParent->addChild(inHidden);
    page->addChild(hiddenParent);

    Node* fading = Node::create();
    fading->setCascadeOpacityEnabled(true);
    fading->setOpacity(0);
    fading->addChild(label("透明"));
    page->addChild(fading);

    Label* offScreen = label("画面外");
    offScreen->setPosition({-500, 300});
    page->addChild(offScreen);

    Label* shown = label("見える");
    shown->setPosition({100, 600});
    page->addChild(shown);

    for (const char* text : {"隠れた親", "透明", "画面外"})
        EXPECT_FALSE(driver.isTextVisible(text)) << text;
    EXPECT_TRUE(driver.isTextVisible("見える"));
    EXPECT_EQ(driver.visibleTexts(), (std::vector<std::string>{"見える"}));
    EXPECT_FALSE(driver.tapText("画面外"));

    hiddenParent->setVisible(true);
    EXPECT_TRUE(driver.isTextVisible("隠れた親"));
}

// A failed expectation stops the script at its line and says what was on screen.
TEST_F(DriverTest, FailedExpectationReportsLineAndScreen)
{
    addButton("はい", {500, 100});
    page->addChild(makeAutoreleased<Picture>("title_logo.png"));
    Driver::Result result = driver.runSource("frames 2\nexpect-no-text \"エラー\"\nexpect-text \"ようこそ\"\ntap 1 1\n");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.quit);
    EXPECT_EQ(result.line, 3);
    EXPECT_EQ(result.message,
              "line 3: expect-text \"ようこそ\": no visible text contains it; "
              "on screen: texts [\"はい\"], frames [title_logo.png]");
    EXPECT_TRUE(page->pressed.empty()) << "lines after the failure must not run";

    result = driver.runSource("tap-text \"いいえ\"");
    EXPECT_EQ(result.line, 1);
    EXPECT_NE(result.message.find("tap-text \"いいえ\": no visible text contains it"), std::string::npos);

    result = driver.runSource("frames 1\nbogus");
    EXPECT_EQ(result.line, 2);
    EXPECT_EQ(result.message, "line 2: unknown command \"bogus\"");

    result = driver.runSource("quit\nexpect-text \"ない\"");
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.quit);
}

TEST_F(DriverTest, TapFrameAndExpectFrame)
{
    auto* back = makeAutoreleased<Picture>("/content/app/GDT_select_back.png");
    back->setContentSize({80, 80});
    back->setPosition({860, 500});
    page->addChild(back);
    page->buttons.emplace_back(back, "back");
    Driver::Result result = driver.runSource("expect-frame \"GDT_select_back.png\"\ntap-frame \"GDT_select_back.png\"\n"
                                             "expect-frame \"select_back.png\"");
    EXPECT_EQ(page->pressed, (std::vector<std::string>{"back"}));
    EXPECT_EQ(result.line, 3) << "a frame name matches whole file names only";
}

// Time passes in whole frames through the director, so scheduled callbacks fire on time.
TEST_F(DriverTest, WaitAndDragDriveFramesAndTouches)
{
    int fired = 0;
    page->scheduleOnce("later", [&](float) { ++fired; }, 0.5f);
    driver.advanceFrames(1);  // the first step starts the clock
    driver.advanceTime(0.4);
    EXPECT_EQ(fired, 0);
    driver.advanceTime(0.2);
    EXPECT_EQ(fired, 1);

    ASSERT_TRUE(driver.runSource("drag 100 100 400 200 0.1").ok);
    ASSERT_EQ(page->moves.size(), 6u);
    EXPECT_FLOAT_EQ(page->moves.front().x, 150);
    EXPECT_EQ(page->moves.back(), Vec2(400, 200));
    EXPECT_EQ(page->pressed, (std::vector<std::string>{"<nothing>"}));
}

// The dump lists the visible nodes in draw order with scene coordinates.
TEST_F(DriverTest, DumpListsVisibleNodesInDrawOrder)
{
    Node* panel = Node::create();
    panel->setPosition({100, 50});
    panel->setScale(2);
    panel->setTag(7);
    page->addChild(panel, 3);
    auto* behind = makeAutoreleased<Picture>("bg.png");
    behind->setContentSize({10, 10});
    behind->setPosition({5, 5});
    panel->addChild(behind, -1);
    Label* caption = label("本文");
    panel->addChild(caption, 1);
    Node* hidden = Node::create();
    hidden->setVisible(false);
    panel->addChild(hidden);

    auto path = std::filesystem::temp_directory_path() / ("gdt_driver_dump_" + std::to_string(::getpid()) + ".json");
    ASSERT_TRUE(driver.runSource("dump " + path.string()).ok);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.str().c_str()).HasParseError());
    EXPECT_DOUBLE_EQ(doc["visibleSize"][0].GetDouble(), 960);
    const auto& nodes = doc["nodes"];
    ASSERT_EQ(nodes.Size(), 5u);
    std::vector<std::string> kinds;
    for (const auto& n : nodes.GetArray())
        kinds.push_back(n["kind"].GetString());
    EXPECT_EQ(kinds, (std::vector<std::string>{"Scene", "Layer", "Sprite", "Node", "Label"}));
    const auto& picture = nodes[2];
    EXPECT_EQ(picture["depth"].GetInt(), 3);
    EXPECT_EQ(picture["z"].GetInt(), -1);
    EXPECT_STREQ(picture["image"].GetString(), "bg.png");
    EXPECT_DOUBLE_EQ(picture["position"][0].GetDouble(), 110);
    EXPECT_DOUBLE_EQ(picture["bounds"][2].GetDouble(), 20);
    EXPECT_EQ(picture["opacity"].GetInt(), 255);
    EXPECT_EQ(nodes[3]["tag"].GetInt(), 7);
    EXPECT_STREQ(nodes[4]["text"].GetString(), "本文");
    EXPECT_FALSE(nodes[3].HasMember("text"));
    std::filesystem::remove(path);
}

TEST_F(DriverTest, ScreenshotNeedsRendering)
{
    Driver::Result result = driver.runSource("screenshot shot.png");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("rendering is off"), std::string::npos);

    std::string written;
    driver.setScreenshotWriter([&](const std::string& path, std::string&) {
        written = path;
        return true;
    });
    EXPECT_TRUE(driver.runSource("screenshot shot.png").ok);
    EXPECT_EQ(written, "shot.png");
}

// Typing needs a focused field; a tap on the field gives it the keyboard.
TEST_F(DriverTest, TypeGoesIntoTheFocusedField)
{
    TextField* field = TextField::create("タップしてIDを入力", "fonts/MTLmr3m.ttf", 24, {300, 40});
    ASSERT_NE(field, nullptr);
    field->setPosition({300, 300});
    page->addChild(field);
    driver.advanceFrames(1);

    Driver::Result result = driver.runSource("type \"abc\"");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("no text field takes text input"), std::string::npos);

    Rect bounds = sceneBounds(field);
    driver.tap({bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2});
    ASSERT_TRUE(TextInput::shared().isActive());
    ASSERT_TRUE(driver.runSource("type \"名前\"\ntype \"12\"").ok);
    EXPECT_EQ(field->string(), "名前12");
    field->detachWithIME();
}

// A list scrolled out of its clipping window is not on screen.
TEST_F(DriverTest, TextsOutsideAClippingWindowAreNotVisible)
{
    ClippingNode* window = ClippingNode::create(Rect{0, 0, 300, 100});
    window->setPosition({100, 100});
    page->addChild(window);
    Label* inside = label("窓の中");
    inside->setPosition({10, 30});
    window->addChild(inside);
    Label* scrolledAway = label("窓の外");
    scrolledAway->setPosition({10, 250});
    window->addChild(scrolledAway);

    EXPECT_TRUE(driver.isTextVisible("窓の中"));
    EXPECT_FALSE(driver.isTextVisible("窓の外"));
    scrolledAway->setPosition({10, 60});
    EXPECT_TRUE(driver.isTextVisible("窓の外"));

    // A drawn rectangle as stencil clips the same way; the shape sits where its node is.
    ClippingNode* drawnWindow = ClippingNode::create();
    drawnWindow->setPosition({100, 300});
    DrawNode* shape = DrawNode::create();
    shape->drawSolidRect({0, 0}, {300, 100}, {1, 1, 1, 1});
    shape->setPosition({0, 50});
    drawnWindow->setStencil(shape);
    page->addChild(drawnWindow);
    Label* inDrawn = label("描いた窓の中");
    inDrawn->setPosition({10, 100});
    drawnWindow->addChild(inDrawn);
    Label* belowDrawn = label("描いた窓の下");
    belowDrawn->setPosition({10, 20});
    drawnWindow->addChild(belowDrawn);
    EXPECT_TRUE(driver.isTextVisible("描いた窓の中"));
    EXPECT_FALSE(driver.isTextVisible("描いた窓の下"));
}

// While the frame loop is stopped (a movie plays) frames pass without logic; a frame hook
// that reports the window closed ends the script.
TEST_F(DriverTest, StoppedFrameLoopAndClosedWindow)
{
    int fired = 0;
    page->scheduleOnce("later", [&](float) { ++fired; }, 0.1f);
    Director::shared().stopAnimation();
    driver.advanceTime(1);
    EXPECT_EQ(fired, 0);
    Director::shared().startAnimation();
    driver.advanceTime(1);
    EXPECT_EQ(fired, 1);

    int frames = 0;
    driver.setFrameHook([&] { return ++frames < 3; });
    Driver::Result result = driver.runSource("frames 10\nexpect-text \"ない\"");
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.quit);
    EXPECT_EQ(frames, 3);
}

// A caption on a menu item: the tap goes to the item, which the menu activates.
TEST_F(DriverTest, TapTextActivatesTheMenuItemItCaptions)
{
    int activated = 0;
    MenuItem* item = MenuItem::create([&](Ref*) { ++activated; });
    item->setContentSize({120, 60});
    Label* caption = label("引き継ぎの手続きを始める");
    caption->setAnchorPoint({0, 0.5f});
    caption->setPosition({90, 30});  // mostly outside the item
    item->addChild(caption);
    Menu* menu = Menu::createWithItems({item});
    menu->setPosition({300, 300});
    page->addChild(menu);
    driver.advanceFrames(1);

    ASSERT_TRUE(driver.runSource("tap-text \"手続き\"").ok);
    EXPECT_EQ(activated, 1);
}

// A wait for a text ends on the frame it appears, and fails with the line when it never does.
TEST_F(DriverTest, WaitForTextEndsWhenTheTextAppears)
{
    int framesSeen = 0;
    page->schedule("count", [&](float) { ++framesSeen; });
    page->scheduleOnce("appear", [this](float) { addButton("完了", {400, 300}); }, 1.0f);
    Driver::Result result = driver.runSource("wait-for-text 5 \"完了\"\nexpect-text \"完了\"\nwait-for-text 0.5 \"来ない\"\n");
    EXPECT_EQ(result.line, 3) << result.message;
    EXPECT_NE(result.message.find("within 0.5"), std::string::npos) << result.message;
    EXPECT_NEAR(framesSeen, 60 + 30, 2) << "one second until the text, then the half-second budget";
}

namespace {

// Real-time work as the network layers register it, ending after a number of frames.
class Work : public Node {
public:
    Work(int frames, std::function<void()> whenDone) : left_(frames), whenDone_(std::move(whenDone))
    {
        busy_ = IdlingResources::busy("transfer of test.dat");
    }
    void onEnter() override
    {
        Node::onEnter();
        scheduleUpdate();
    }
    // Like a request whose owner leaves: nobody waits for it any more.
    void onExit() override
    {
        busy_.release();
        Node::onExit();
    }
    void update(float) override
    {
        if (left_ < 0 || --left_ > 0) return;
        busy_.release();
        if (whenDone_) whenDone_();
    }

private:
    int left_;
    std::function<void()> whenDone_;
    IdlingResources::Busy busy_;
};

} // namespace

// Lines that act on or read the screen wait for registered work however many frames it takes;
// wait and frames stay pure game time, and a wait for a text counts only idle frames.
TEST_F(DriverTest, ScriptLinesWaitForRegisteredWork)
{
    int frames = 0;
    driver.setFrameHook([&] { return ++frames > 0; });
    driver.setExpectTimeout(0);  // only the idle wait may let frames pass here
    struct Case {
        std::string line;
        int workFrames;
        int framesAfter;  // frames the line lets pass
    };
    const std::string dumpFile = (std::filesystem::temp_directory_path() / ("gdt_idle_dump_" + std::to_string(::getpid()) + ".json")).string();
    const Case cases[] = {
        {"expect-text \"届いた\"", 40, 40},
        {"tap-text \"届いた\"", 25, 26},  // the tap itself is one frame
        {"dump " + dumpFile, 12, 12},
        {"wait-idle", 30, 30},
        {"wait-for-text 0.1 \"届いた\"", 40, 40},  // frames of work in flight do not use up its 6 frames
        {"wait 0.25", 300, 15},
        {"frames 7", 300, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        page->removeAllChildren();
        page->buttons.clear();
        page->pressed.clear();
        page->addChild(makeAutoreleased<Work>(c.workFrames, [this] { addButton("届いた", {400, 300}); }));
        frames = 0;
        Driver::Result result = driver.runSource(c.line);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(frames, c.framesAfter);
        page->removeAllChildren();
    }
    EXPECT_EQ(page->pressed, std::vector<std::string>{}) << "the tap case pressed before the list was cleared";
    EXPECT_TRUE(IdlingResources::idle());
    std::filesystem::remove(dumpFile);
}

// Past the idle time-out the line fails and says what was still running.
TEST_F(DriverTest, WorkThatNeverEndsFailsTheLineByName)
{
    page->addChild(makeAutoreleased<Work>(-1, nullptr));
    driver.setIdleTimeout(0.2);
    const auto started = std::chrono::steady_clock::now();
    Driver::Result result = driver.runSource("wait 0.1\ntap 10 10\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.line, 2);
    EXPECT_NE(result.message.find("tap: still running after 0 s: [transfer of test.dat]"), std::string::npos)
        << result.message;
    EXPECT_GE(seconds, 0.2);
    EXPECT_LT(seconds, 5);
    EXPECT_TRUE(page->pressed.empty());
    page->removeAllChildren();
    EXPECT_TRUE(IdlingResources::idle());
}

// Expectations and taps by text or frame retry for the expect time-out of game time.
TEST_F(DriverTest, ExpectationsAndTapsRetryForTheExpectTimeout)
{
    struct Case {
        const char* line;
        float appearsAfter;
        bool passes;
    };
    const Case cases[] = {
        {"expect-text \"出た\"", 1.5f, true},  {"expect-text \"出た\"", 2.5f, false},
        {"tap-text \"出た\"", 1.5f, true},     {"tap-text \"出た\"", 2.5f, false},
        {"expect-frame \"late.png\"", 1.5f, true}, {"expect-frame \"late.png\"", 2.5f, false},
        {"tap-frame \"late.png\"", 1.5f, true},    {"tap-frame \"late.png\"", 2.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " after " + std::to_string(c.appearsAfter));
        page->removeAllChildren();
        page->buttons.clear();
        page->pressed.clear();
        page->unscheduleAllSelectors();
        page->scheduleOnce("appear", [this](float) {
            addButton("出た", {400, 300});
            auto* picture = makeAutoreleased<Picture>("late.png");
            picture->setContentSize({40, 40});
            picture->setPosition({480, 320});
            page->addChild(picture);
        }, c.appearsAfter);
        Driver::Result result = driver.runSource(c.line);
        EXPECT_EQ(result.ok, c.passes) << result.message;
        const bool taps = std::string(c.line).rfind("tap", 0) == 0;
        EXPECT_EQ(page->pressed.size(), taps && c.passes ? 1u : 0u);
    }
    driver.setExpectTimeout(3);
    page->removeAllChildren();
    page->scheduleOnce("appear", [this](float) { addButton("遅い", {400, 300}); }, 2.5f);
    EXPECT_TRUE(driver.runSource("expect-text \"遅い\"").ok);
}

// A scripted tap waits while touches are blocked (a window still growing), so it is not lost.
TEST_F(DriverTest, ScriptTapsWaitForBlockedTouches)
{
    addButton("はい", {400, 300});
    auto block = std::make_shared<TouchDispatcher::Block>(TouchDispatcher::shared().block());
    page->scheduleOnce("grown", [block](float) { block->release(); }, 0.5f);
    ASSERT_TRUE(driver.runSource("tap-text \"はい\"\ntap 450 340\n").ok);
    EXPECT_EQ(page->pressed, (std::vector<std::string>{"はい", "はい"}));

    // A block that outlasts the time-out: the tap goes ahead and is lost, as a player's would be.
    TouchDispatcher::Block held = TouchDispatcher::shared().block();
    driver.setExpectTimeout(0.2);
    ASSERT_TRUE(driver.runSource("tap 450 340").ok);
    EXPECT_EQ(page->pressed.size(), 2u);
}

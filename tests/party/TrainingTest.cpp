/*
 * Tests the training page, where rings or keys raise a character's or weapon's level and rainbow
 * rings awaken it. A test opens the page, selects something through the picker or selectAvator,
 * presses controls by name and reads the numbers back from the digit pictures. Player data comes
 * from the server's login, from setLocal or from queued training replies, and all of it goes
 * through GlobalConfig, so the page must select again after setLocal to show the new data. The
 * final test measures where labels and digits stand on the screen.
 */
#include "PartyFixture.h"

#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "main/MainLayer.h"
#include "party/PageTraining.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"
#include "windows/AvatorSelect.h"
#include "windows/DetailWindow.h"
#include "windows/TwoStateButton.h"

using namespace engine;

namespace {

class TrainingTest : public PartyPageTest {
protected:
    PageTraining* open()
    {
        auto* page = dynamic_cast<PageTraining*>(openPage(MainLayer::kPageTraining));
        EXPECT_NE(page, nullptr) << driver.describeScreen();
        return page;
    }
    // Null while no list is open; some tests wait on this to learn that the page has opened its
    // list.
    AvatorSelect* picker() const { return dynamic_cast<AvatorSelect*>(SceneTest::findKind(Director::shared().runningScene(), "AvatorSelect")); }
    // Precondition: the list is open, as it is on a first visit to the page. The medal is found by
    // its tag, the character's id.
    void pick(int id)
    {
        AvatorSelect* list = picker();
        ASSERT_NE(list, nullptr) << driver.describeScreen();
        Node* medal = list->list()->childByTag(id);
        ASSERT_NE(medal, nullptr) << id;
        driver.tap(centreOf(*medal));
        settle(0.3);
    }
    // Joins the digits of one number place into text, taken from picture names that begin with
    // "training_num_". A place without digits gives an empty string.
    std::string shown(PageTraining* page, const char* place) const { return readFrames(*page->numberPlace(place), "training_num_"); }
    // A control that cannot be used is drawn in its selected state, so enabled is the opposite of
    // isSelected().
    bool enabled(PageTraining* page, const char* name) const { return !page->control(name)->isSelected(); }
    // Advances one frame after each tap, enough for the numbers to follow. A press that opens a
    // dialog or sends a command needs settle() afterwards.
    void press(PageTraining* page, const char* name, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            driver.tap(centreOf(*page->control(name)));
            driver.advanceFrames(1);
        }
    }
    // The player's state as the server would send it, without asking the server.
    static void setLocal(const std::string& avators, const std::string& weapons, int ring, int key, int rainbow)
    {
        // Changes the game's copy alone; the server still holds the kit's player. Being void, this
        // helper can use ASSERT, but a failure ends the helper and not the test.
        rapidjson::Document doc;
        doc.Parse(("{\"avators\": " + avators + ", \"weapons\": " + weapons + ", \"ring\": " + std::to_string(ring) +
                   ", \"key\": " + std::to_string(key) + ", \"ringRainbow\": " + std::to_string(rainbow) + "}").c_str());
        ASSERT_FALSE(doc.HasParseError());
        GlobalConfig::sharedObject()->updateUserInfo(doc);
    }
};

// The whole way from the picker to a trained character the server agrees about.
TEST_F(TrainingTest, TrainToTheNextLevel)
{
    PageTraining* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    EXPECT_EQ(page->selectedId(), avatorIds[0]);
    EXPECT_EQ(shown(page, "level"), "1");
    press(page, "plus");
    // Going from level 1 to 2 costs 3 rings or 1 key; the two prices are alternatives, and the
    // control pressed next decides which is paid.
    EXPECT_EQ(shown(page, "ring"), "3");
    EXPECT_EQ(shown(page, "key"), "1");
    EXPECT_EQ(shown(page, "targetLevel"), "2");
    const int ringsBefore = GlobalConfig::sharedObject()->ring;

    // The ring control pays with rings, but nothing is spent until the dialog is confirmed.
    press(page, "ring");
    settle(0.4);
    ASSERT_TRUE(driver.isTextVisible("リング3個を使って強化します、よろしいですか？")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapText("強化する"));
    settle(0.3);
    EXPECT_TRUE(driver.isFrameVisible("training_success.png")) << driver.describeScreen();
    EXPECT_EQ(shown(page, "level"), "2");
    // After the training the target falls back to the current level, so the price is 0 again.
    EXPECT_EQ(shown(page, "ring"), "0");
    EXPECT_EQ(GlobalConfig::sharedObject()->ring, ringsBefore - 3);
    // The result animation ends and takes its pictures with it.
    driver.advanceTime(6);
    EXPECT_FALSE(driver.isFrameVisible("training_success.png"));

    // Another start asks the server, which holds the same.
    rapidjson::Document home = command("home", R"("token": "", "osType": "Android")");
    ASSERT_TRUE(home.IsObject());
    EXPECT_EQ(home["ring"].GetInt(), ringsBefore - 3);
    // In a character record, entry 0 is the id, 2 the experience and 3 the level: 3 rings became 3
    // experience and level 2.
    for (const auto& a : home["avators"].GetArray())
        if (a[0].GetInt() == avatorIds[0]) {
            EXPECT_EQ(a[3].GetInt(), 2);
            EXPECT_EQ(a[2].GetInt(), 3);
        }
}

TEST_F(TrainingTest, CostsAndButtonsFollowTheLevelTables)
{
    PageTraining* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    // One row sets the player's goods, selects an id in a mode (1 for characters, 2 for weapons)
    // and presses plus and minus the given number of times. The remaining fields are what the page
    // must then show. An awakeCost of -1 means no further awakening is possible.
    struct Case {
        const char* what;
        std::string avators, weapons;
        int ring, key, rainbow;
        int mode, id, plus, minus;
        const char* ringCost;
        const char* keyCost;
        int target;
        bool plusOn, ringOn, keyOn, awakeOn;
        int awakeCost;
        int awakeIcons;
        const char* hp;
    };
    // In spite of the variable's name this is the axe with two passive skills, already awakened
    // twice, so its row has two icons and no price left.
    const std::string sword = weaponRecord(50, 0, "二つの技の斧", 2, 2, 1, 2);
    // Key prices are the ring prices divided by ten and rounded up: 143 rings or 15 keys, 76 or 8.
    // With 100 rings and 5 keys, twelve presses stop at level 9, the first target out of reach at
    // 106 rings or 11 keys, and everything is disabled. One minus returns to level 8, where 76
    // rings can be paid but 8 keys cannot. Awakening costs ten times the rarity, held between 1
    // and 5: 30 for rarity 3, 10 for 0, 50 for 6.
    const Case cases[] = {
        {"target 10", "[" + character(1, 1, 1, "いち") + "]", "[]", 1000, 100, 0, 1, 1, 9, 0, "143", "15", 10, true, true, true, false, 30, 4, "36"},
        {"experience past the next threshold", "[" + character(1, 1, 1, "いち", 3, 5) + "]", "[]", 1000, 100, 0, 1, 1, 1, 0, "0", "0", 2,
         false, false, false, false, 30, 4, "36"},
        {"level 60", "[" + character(1, 60, 1, "いち", 3, 30000, "[]", 60) + "]", "[]", 1000, 100, 0, 1, 1, 1, 0, "0", "0", 60, false,
         false, false, false, 30, 4, "120"},
        {"a cap above the tables stops at 60", "[" + character(1, 60, 1, "いち", 3, 30000, "[]", 99) + "]", "[]", 1000, 100, 0, 1, 1, 3,
         0, "0", "0", 60, false, false, false, false, 30, 4, "120"},
        {"100 rings, 5 keys: one level beyond", "[" + character(1, 1, 1, "いち") + "]", "[]", 100, 5, 0, 1, 1, 12, 0, "106", "11", 9,
         false, false, false, false, 30, 4, "36"},
        {"and minus brings it back", "[" + character(1, 1, 1, "いち") + "]", "[]", 100, 5, 0, 1, 1, 12, 1, "76", "8", 8, true, true, false,
         false, 30, 4, "36"},
        {"awakening rarity 3", "[" + character(1, 1, 1, "いち") + "]", "[]", 0, 0, 100, 1, 1, 0, 0, "0", "0", 1, true, false, false, true,
         30, 4, "36"},
        {"awakened four times", "[" + character(1, 1, 1, "いち", 3, 0, "[]", 40, 0, 4) + "]", "[]", 0, 0, 100, 1, 1, 0, 0, "0", "0", 1,
         true, false, false, false, -1, 4, "36"},
        {"weapon with two passives awakened twice", "[]", "[" + sword + "]", 0, 0, 100, 2, 50, 0, 0, "0", "0", 1, true, false, false,
         false, -1, 2, "3"},
        {"limit-break share", "[" + character(1, 1, 1, "いち", 3, 0, "[]", 40, 3, 0, 1000) + "]", "[]", 0, 0, 0, 1, 1, 0, 0, "0", "0", 1,
         true, false, false, false, 30, 4, "450"},
        {"rarity 0 counts as 1", "[" + character(1, 1, 1, "いち", 0) + "]", "[]", 0, 0, 100, 1, 1, 0, 0, "0", "0", 1, true, false, false,
         true, 10, 4, "36"},
        {"rarity 6 counts as 5", "[" + character(1, 1, 1, "いち", 6) + "]", "[]", 0, 0, 100, 1, 1, 0, 0, "0", "0", 1, true, false, false,
         true, 50, 4, "36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the data must be in place before selectAvator reads it, and selecting
        // starts the target at the record's own level, from which the presses count.
        setLocal(c.avators, c.weapons, c.ring, c.key, c.rainbow);
        page->selectAvator(c.mode, c.id);
        press(page, "plus", c.plus);
        press(page, "minus", c.minus);
        EXPECT_EQ(shown(page, "ring"), c.ringCost);
        EXPECT_EQ(shown(page, "key"), c.keyCost);
        EXPECT_EQ(shown(page, "targetLevel"), std::to_string(c.target));
        EXPECT_EQ(enabled(page, "plus"), c.plusOn);
        EXPECT_EQ(enabled(page, "ring"), c.ringOn);
        EXPECT_EQ(enabled(page, "key"), c.keyOn);
        EXPECT_EQ(enabled(page, "awake"), c.awakeOn);
        EXPECT_EQ(page->awakeCost(), c.awakeCost);
        // The awakening row: its icons, and the cost beside them only when one is possible.
        Node* row = page->numberPlace("awake");
        // Icons and price digits share this row, so they are told apart by picture name: "_icon"
        // for the one, "training_num_" for the other.
        int icons = 0;
        for (Node* child : row->children())
            if (child->displayedImageName().find("_icon") != std::string::npos) ++icons;
        EXPECT_EQ(icons, c.awakeIcons);
        EXPECT_EQ(readFrames(*row, "training_num_"), c.awakeCost < 0 ? "" : std::to_string(c.awakeCost));
        EXPECT_EQ(shown(page, "hp"), c.hp);
        // Closes an alert that the presses may have opened, which would otherwise lie over the
        // page in the next case.
        GDTAlert::close();
    }
}

TEST_F(TrainingTest, TabsArrowsAndRefusals)
{
    PageTraining* page = open();
    ASSERT_NE(page, nullptr);
    // The "sd_vessik" character carries nothing: the weapon tab refuses.
    pick(avatorIds[1]);
    press(page, "weaponTab");
    settle(0.4);
    EXPECT_TRUE(driver.isTextVisible("武器を装備していません")) << driver.describeScreen();
    ASSERT_TRUE(driver.tapText("OK"));
    settle(0.3);
    EXPECT_EQ(page->mode(), 1);

    // The sword's tab of characters selects the character carrying it.
    page->selectAvator(2, weaponIds[0]);
    EXPECT_TRUE(enabled(page, "avatorTab"));
    press(page, "avatorTab");
    EXPECT_EQ(page->mode(), 1);
    EXPECT_EQ(page->selectedId(), avatorIds[0]);
    press(page, "weaponTab");
    EXPECT_EQ(page->mode(), 2);
    EXPECT_EQ(page->selectedId(), weaponIds[0]);

    // Arrows walk the list order (largest id first) and wrap both ways.
    page->selectAvator(1, avatorIds.back());
    // If the five ids were 1 to 5, the list would run 5, 4, 3, 2, 1. Previous from 5 wraps to 1,
    // next wraps back to 5, and another next reaches 4.
    ASSERT_TRUE(driver.tapFrame("weapon_previous.png"));
    driver.advanceFrames(1);
    EXPECT_EQ(page->selectedId(), avatorIds.front());
    ASSERT_TRUE(driver.tapFrame("weapon_next.png"));
    driver.advanceFrames(1);
    EXPECT_EQ(page->selectedId(), avatorIds.back());
    ASSERT_TRUE(driver.tapFrame("weapon_next.png"));
    driver.advanceFrames(1);
    EXPECT_EQ(page->selectedId(), avatorIds[avatorIds.size() - 2]);

    // Too few rings: the player is told, nothing is sent.
    setLocal("[" + character(avatorIds[0], 1, 1, "いち") + "]", "[]", 2, 0, 0);
    page->selectAvator(1, avatorIds[0]);
    // Level 2 costs 3 rings or 1 key, so with 2 rings and no key the target can be chosen but not
    // paid for.
    press(page, "plus");
    EXPECT_FALSE(enabled(page, "ring"));

    // A long press on the display frame opens the detail window; a short one does not.
    const Vec2 frame{Director::shared().visibleSize().width / 2 - 295, 270};
    // Held for 0.3 seconds the touch is still a short one, at 0.7 it is long; the limit lies
    // between these two.
    driver.drag(frame, frame, 0.3);
    driver.advanceFrames(2);
    EXPECT_EQ(SceneTest::findKind(Director::shared().runningScene(), "DetailWindow"), nullptr);
    driver.drag(frame, frame, 0.7);
    driver.advanceFrames(2);
    EXPECT_NE(SceneTest::findKind(Director::shared().runningScene(), "DetailWindow"), nullptr);
}

// Closing the list on the first visit goes back to the page before; later it keeps the selection.
TEST_F(TrainingTest, ClosingTheListOnTheFirstVisitGoesBack)
{
    // The option page is opened first so that there is a page to go back to.
    registerProbes({MainLayer::kPageOption});
    MainLayer* layer = openMain(MainLayer::kPageOption);
    ASSERT_TRUE(playUntil([&] { return page() != nullptr && !layer->isChanging(); }));
    layer->menuChange(MainLayer::kPageTraining);
    // Nothing is tapped here: on a first visit the page opens the list by itself.
    ASSERT_TRUE(playUntil([&] { return picker() != nullptr && !layer->isChanging(); })) << driver.describeScreen();
    settle();
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    ASSERT_TRUE(playUntil([&] { return page() != nullptr && page()->number == MainLayer::kPageOption && !layer->isChanging(); }))
        << driver.describeScreen();

    layer->menuChange(MainLayer::kPageTraining);
    ASSERT_TRUE(playUntil([&] { return picker() != nullptr && !layer->isChanging(); }));
    settle();
    pick(avatorIds[0]);
    // Opens the list again, now with a character selected. The same back button then closes the
    // list and leaves the page in place.
    ASSERT_TRUE(driver.tapFrame("GDT_select_character.png"));
    settle(0.4);
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    settle(0.4);
    auto* training = dynamic_cast<PageTraining*>(layer->getMenuContents());
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->selectedId(), avatorIds[0]);
}

// Replies the server should never send: each shows the error or falls back, never a crash.
TEST_F(TrainingTest, HostileTrainingReplies)
{
    PageTraining* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    const std::string id = std::to_string(avatorIds[0]);
    // Builds a successful reply with one character of the given rarity, level and cap. The large
    // amounts of rings and keys make sure that only the level limit can disable plus.
    auto grown = [&](int rarity, int level, int maxLevel) {
        return R"({"success": true, "result": "success", "ringRainbow": 100, "ring": 100000, "key": 10000, "avators": [)" +
               character(avatorIds[0], level, 1, "ペルノール", rarity, 0, "[]", maxLevel) + "]}";
    };
    // restarts marks a reply that must bring up the error dialog. The defaults describe the kit's
    // first character after one plus: awakening for 30 and target level 2. checkAfter is false
    // where no character is left to look at.
    struct Case {
        const char* what;
        std::string reply;
        bool restarts;
        int awakeCost = 30;
        int target = 2;
        bool plusOn = true;
        bool checkAfter = true;
    };
    const Case cases[] = {
        {"an unknown result shows a blank picture", R"({"success": true, "result": "nosuchword"})", false},
        {"a result of another type", R"({"success": true, "result": 5})", false},
        {"a refusal", R"({"success": false, "error": "強化できませんでした"})", true, 30, 2},
        {"rarity 0 costs as rarity 1", grown(0, 1, 40), false, 10, 2, true},
        {"rarity 6 costs as rarity 5", grown(6, 1, 40), false, 50, 2, true},
        {"a cap of 99 stops at level 60", grown(3, 59, 99), false, 30, 60, false},
        // Last: it leaves the player without the character.
        {"a character array of 5 elements", R"({"success": true, "avators": [[1, 2, 3, 4, 5]], "result": "success"})", false, 30, 2,
         true, false},
    };
    // All cases share one page and one player, and a reply's records stay in force for the cases
    // after it, so changing the order changes their starting point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GDTAlert::close();
        page->selectAvator(1, avatorIds[0]);
        // The reply must be queued before the dialog is confirmed, because confirming sends the
        // training command.
        ASSERT_TRUE(server->canned("training", c.reply));
        press(page, "plus");
        press(page, "ring");
        settle(0.4);
        ASSERT_TRUE(driver.tapText("強化する")) << driver.describeScreen();
        settle(0.4);
        if (c.restarts) {
            EXPECT_TRUE(driver.isTextVisible("強化できませんでした"));
            EXPECT_TRUE(driver.isTextVisible("エラー")) << driver.describeScreen();
        } else {
            EXPECT_FALSE(driver.isTextVisible("エラー")) << driver.describeScreen();
        }
        if (!c.restarts && c.checkAfter) {
            // What the reply's records make of the page: it shows them as the player owns them now.
            press(page, "plus");
            EXPECT_EQ(page->awakeCost(), c.awakeCost);
            EXPECT_EQ(shown(page, "targetLevel"), std::to_string(c.target));
            EXPECT_EQ(enabled(page, "plus"), c.plusOn);
        }
        if (c.reply.find("[1, 2, 3") != std::string::npos) {
            // The short record is no longer owned under that id: the page keeps its old selection.
            EXPECT_EQ(page->touchState(), 1);
        }
    }
}

} // namespace

namespace {

// Walks the tree depth first and appends to out without clearing it. The pointers belong to the
// nodes and are good only while the page keeps its labels.
void collectLabels(const Node& node, std::vector<const Label*>& out)
{
    for (const Node* child : node.children()) {
        if (const auto* label = dynamic_cast<const Label*>(child); label && child->isVisible()) out.push_back(label);
        collectLabels(*child, out);
    }
}

// Returns the smallest rectangle around the direct children: digits at x 10 to 20 and 22 to 32
// give x 10 and width 22. Without children it is a zero rectangle, so callers check for digits
// first.
Rect unionOf(const Node& place)
{
    Rect all{};
    bool first = true;
    for (const Node* digit : place.children()) {
        const Rect r = worldRect(*digit);
        // The first digit sets the rectangle; joining it with the zero one would stretch the
        // result to the screen's origin.
        if (first) { all = r; first = false; continue; }
        const float x0 = std::min(all.origin.x, r.origin.x), y0 = std::min(all.origin.y, r.origin.y);
        const float x1 = std::max(all.origin.x + all.size.width, r.origin.x + r.size.width);
        const float y1 = std::max(all.origin.y + all.size.height, r.origin.y + r.size.height);
        all = Rect{x0, y0, x1 - x0, y1 - y0};
    }
    return all;
}

} // namespace

// Every number row carries its name on its left, on the same line and clear of the digits, and
// an arrow between the current and the target value; no name covers any number of the page.
TEST_F(TrainingTest, NumbersCarryTheirNames)
{
    PageTraining* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    std::vector<const Label*> labels;
    // Collected after the character is picked, so the labels belong to the page as it now stands.
    collectLabels(*page, labels);
    // Finds a label by its text and by its middle height, which must be less than 8 units from
    // that of the given number. The height is needed because the arrow occurs in several rows with
    // the same text.
    auto labelOf = [&](const std::string& text, const Rect& near) -> const Label* {
        for (const Label* label : labels) {
            const Rect r = worldRect(*label);
            if (label->string() == text && std::abs(r.origin.y + r.size.height / 2 - (near.origin.y + near.size.height / 2)) < 8) return label;
        }
        return nullptr;
    };
    struct Row { const char* place; const char* name; const char* target; };
    const Row rows[] = {{"cap", "上限", nullptr},    {"level", "Lv", "targetLevel"}, {"hp", "HP", "targetHp"},
                        {"attack", "攻撃", "targetAttack"}, {"ring", "必要リング", nullptr}, {"key", "必要キー", nullptr}};
    std::vector<Rect> numbers;
    // Takes in the target numbers too, since the last check compares labels with all nine. An
    // empty place would give a zero rectangle and make that check meaningless.
    for (const char* place : {"cap", "level", "hp", "attack", "ring", "key", "targetLevel", "targetHp", "targetAttack"}) {
        ASSERT_FALSE(page->numberPlace(place)->children().empty()) << place;
        numbers.push_back(unionOf(*page->numberPlace(place)));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect digits = unionOf(*page->numberPlace(row.place));
        const Label* name = labelOf(row.name, digits);
        ASSERT_NE(name, nullptr) << driver.describeScreen();
        // The name may reach at most one unit into the digits' left edge, which leaves room for
        // rounding.
        EXPECT_LE(worldRect(*name).origin.x + worldRect(*name).size.width, digits.origin.x + 1);
        // The cap and the two prices have no target value, hence no arrow to look for.
        if (!row.target) continue;
        const Rect target = unionOf(*page->numberPlace(row.target));
        const Label* arrow = labelOf("→", digits);
        ASSERT_NE(arrow, nullptr);
        const Rect a = worldRect(*arrow);
        EXPECT_GE(a.origin.x, digits.origin.x + digits.size.width);
        EXPECT_LE(a.origin.x + a.size.width, target.origin.x);
    }
    // Compares each visible label with each number, also across rows, so a long name that runs
    // into a neighbouring column is found as well.
    for (const Label* label : labels)
        for (const Rect& number : numbers) EXPECT_FALSE(overlap(worldRect(*label), number)) << label->string();
}

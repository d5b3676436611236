/*
 * Plays touches into a running AvatorSelect window and compares what the player would see and what
 * the window answers. The tests write the player's data first, then call open(), which puts a new
 * picker into the scene and starts a new list of answers. After that they tap pictures by frame
 * name or drag across a medal, let some frames pass, and read back medals, callbacks and settings.
 * The scene lasts for a whole test, so a test that opens several pickers has to see the old one
 * gone before the next.
 */
#include "WindowFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "state/GlobalConfig.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"
#include "windows/AvatorSelect.h"
#include "windows/DetailWindow.h"
#include "windows/SortMenu.h"

#include <algorithm>
#include <filesystem>

using namespace engine;

namespace {

// Four characters: two at level 5 (ids 1 and 2, attributes 知 and 戦), one at level 9 without
// attribute, one at level 1 with 運.
const std::string kFour = "[" + character(1, 5, 1, "ひとり") + "," + character(2, 5, 2, "ふたり") + "," +
                          character(3, 9, 0, "みたり") + "," + character(4, 1, 4, "よたり") + "]";

class PickerTest : public WindowTest {
protected:
    AvatorSelect* open(int mode = 1, std::vector<int> marked = {})
    {
        // Answers are counted per picker: a leftover from an earlier case would make the size
        // checks and answers[0] speak of the wrong window.
        answers.clear();
        picker = AvatorSelect::create([this](int mode, int id) { answers.emplace_back(mode, id); });
        picker->setMode(mode, true, marked);
        scene->addChild(picker, 999);
        // The picker gets time to settle, because callers send touches as soon as this returns.
        driver.advanceTime(0.4);
        return picker;
    }
    // Medal ids as the player reads them: rows top to bottom, left to right.
    std::vector<int> shownIds() const
    {
        // This is a copy, so sorting it leaves the child order of the list alone.
        std::vector<Node*> medals = picker->list()->children();
        // y grows upwards, so the larger y is the upper row. The exact comparison of floats relies
        // on the medals of a row sharing the very same y; only then does x decide.
        std::sort(medals.begin(), medals.end(), [](Node* a, Node* b) {
            if (a->position().y != b->position().y) return a->position().y > b->position().y;
            return a->position().x < b->position().x;
        });
        std::vector<int> ids;
        for (Node* medal : medals) ids.push_back(medal->tag());
        return ids;
    }
    // The tag of a medal is its record id. An id that is not in the list gives null, and callers
    // dereference the result, so ask only for ids the current mode and filter show.
    Node* medal(int id) const { return picker->list()->childByTag(id); }

    // Not an owning pointer: the scene holds the window. Once the picker has left the scene, use
    // it again only after another open().
    AvatorSelect* picker = nullptr;
    std::vector<std::pair<int, int>> answers;
};

// Each row taps through the sort dialog, closes it one way or the other, and compares the medal
// order, the live settings and the settings read back from disk.
TEST_F(PickerTest, SortDialogCasesAndTheirSavedSettings)
{
    setPlayer(kFour, "[]");
    struct Case {
        const char* what;
        std::vector<std::string> taps;
        bool closeByButton;
        std::vector<int> ids;
        int mask, type, order;
    };
    // The levels are 5, 5, 9 and 1 for ids 1 to 4. Sorting by level downwards gives 3, then the
    // tie 2 and 1, then 4; upwards gives 4, 2, 1, 3, so the tie is not reversed. In the mask,
    // switching attribute 1 off turns 15 into 14 and hides id 1. The button for all attributes
    // turns 15 into 0, which leaves only id 3, and a second tap brings 15 back.
    const Case cases[] = {
        {"start", {}, true, {4, 3, 2, 1}, 15, 1000, 1},
        {"level, ties keep the larger id", {"GDT_sort_lv.png"}, true, {3, 2, 1, 4}, 15, 1002, 1},
        {"level ascending, ties still larger id first", {"GDT_sort_lv.png", "GDT_order_asc.png"}, true, {4, 2, 1, 3}, 15, 1002, 0},
        {"filter 0 keeps characters without attribute", {"GDT_sort_attribute.png"}, true, {3}, 0, 1000, 1},
        {"all attributes twice", {"GDT_sort_attribute.png", "GDT_sort_attribute.png"}, true, {4, 3, 2, 1}, 15, 1000, 1},
        {"one attribute off", {"GDT_sort_attribute_1_selected.png"}, true, {4, 3, 2}, 14, 1000, 1},
        {"reset", {"GDT_sort_attribute_1_selected.png", "GDT_sort_lv.png", "GDT_order_asc.png", "GDT_sort_reset.png"}, true,
         {4, 3, 2, 1}, 15, 1000, 1},
        {"outside leaves the settings", {"GDT_sort_lv.png", "GDT_order_asc.png"}, false, {4, 3, 2, 1}, 15, 1000, 1},
    };
    for (const Case& c : cases) {
        // The configuration object is shared, so the case before has left its choice in it.
        // Without these values the level sort of one row would be the starting point of the next.
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->sortAttribute = 15;
        config->sortType = 1000;
        config->sortOrder = 1;
        open();
        ASSERT_TRUE(driver.tapFrame("GDT_sort.png")) << c.what;
        driver.advanceFrames(2);
        ASSERT_NE(SceneTest::findKind(picker, "SortMenu"), nullptr) << c.what;
        // The taps build on each other, and a frame name also states what must be on screen: a
        // name ending in "_selected" is found only while that attribute is switched on.
        for (const std::string& frame : c.taps) {
            ASSERT_TRUE(driver.tapFrame(frame)) << c.what << ": " << frame << "\n" << driver.describeScreen();
            driver.advanceFrames(1);
        }
        // Only the close button takes the choice over. The last row picks level and ascending,
        // then taps the corner of the screen, and still expects 1000, 1 and the starting order.
        if (c.closeByButton)
            ASSERT_TRUE(driver.tapFrame("GDT_sort_close.png")) << c.what;
        else
            driver.tap({5, 5});
        driver.advanceFrames(2);
        EXPECT_EQ(SceneTest::findKind(picker, "SortMenu"), nullptr) << c.what;
        EXPECT_EQ(shownIds(), c.ids) << c.what;
        EXPECT_EQ(static_cast<int>(config->sortAttribute), c.mask) << c.what;
        EXPECT_EQ(static_cast<int>(config->sortType), c.type) << c.what;
        EXPECT_EQ(static_cast<int>(config->sortOrder), c.order) << c.what;
        // What the dialog answered is in the configuration file for the next start.
        GlobalConfig reread(std::filesystem::path(config->configPath()).parent_path().string());
        // The second object is built from the folder of the configuration file, so it can show
        // only what has reached the disk, not what the shared object holds in memory.
        EXPECT_EQ(static_cast<int>(reread.sortAttribute), c.mask) << c.what;
        EXPECT_EQ(static_cast<int>(reread.sortType), c.type) << c.what;
        EXPECT_EQ(static_cast<int>(reread.sortOrder), c.order) << c.what;
        // A picker left here would offer a second "GDT_sort.png" to the next case.
        picker->removeFromParent();
    }
}

// Every case presses on the medal of id 2 and varies only the distance and the duration of the
// touch.
TEST_F(PickerTest, TapsDragsAndLongPresses)
{
    setPlayer(kFour, "[]");
    struct Case {
        const char* what;
        float dy;
        double seconds;
        bool selects;
        bool opensDetail;
    };
    // The rows enclose both limits: 5 units still select and 6 do not, while a press of 0.4
    // seconds selects and one of 0.7 seconds opens the detail window instead.
    const Case cases[] = {
        {"a tap", 0, 0.05, true, false},
        {"5 units is still a tap", 5, 0.1, true, false},
        {"6 units is a drag", 6, 0.1, false, false},
        {"a long press opens the detail window, lifting selects nothing", 0, 0.7, false, true},
        {"a press shorter than the long press is a tap", 0, 0.4, true, false},
    };
    for (const Case& c : cases) {
        open();
        // The point is taken before the touch, while the medal is sure to exist.
        const Vec2 at = centreOf(*medal(2));
        driver.drag(at, at + Vec2{0, c.dy}, c.seconds);
        driver.advanceFrames(2);
        EXPECT_EQ(answers.size(), c.selects ? 1u : 0u) << c.what;
        // The size check above does not stop the test, so the empty case must be kept away from
        // answers[0].
        if (c.selects && !answers.empty()) {
            EXPECT_EQ(answers[0], std::make_pair(1, 2)) << c.what;
        }
        auto* detail = dynamic_cast<DetailWindow*>(SceneTest::findKind(scene, "DetailWindow"));
        EXPECT_EQ(detail != nullptr, c.opensDetail) << c.what;
        if (detail) {
            EXPECT_EQ(detail->getAvator()->id, 2);
            driver.advanceTime(0.6);
            EXPECT_TRUE(driver.isTextVisible("ふたり"));
        }
        // Only a case without a selection still has its picker to remove.
        if (!c.selects) picker->removeFromParent();
    }
}

TEST_F(PickerTest, BackButtonPlatesAndPartyBadges)
{
    // Weapon 11 is carried by character 3 and weapon 12 by nobody. The first party holds character
    // 1 and the third holds character 3; a 0 is an empty place.
    setPlayer(kFour, "[" + weaponRecord(11, 3, "剣") + "," + weaponRecord(12, 0, "斧") + "]", "[[1,0,0,0],[0,0,0,0],[0,0,3,0]]");
    // Without marked ids every party counts; with them only those.
    auto badged = [&] {
        // A medal with two badges would appear twice here, so comparing the ids also catches
        // doubled badges.
        std::vector<int> ids;
        for (Node* m : picker->list()->children())
            for (Node* child : m->children())
                if (child->displayedImageName() == "GDT_select_party.png") ids.push_back(m->tag());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    open();
    EXPECT_EQ(badged(), (std::vector<int>{1, 3}));
    picker->removeFromParent();
    open(1, {4});
    EXPECT_EQ(badged(), (std::vector<int>{4}));
    // Weapons carry the badge of their carrier; the list always keeps an extra row.
    ASSERT_TRUE(driver.tapFrame("GDT_select_weapon.png"));
    driver.advanceFrames(2);
    EXPECT_EQ(picker->mode(), 2);
    // The marked id 4 still applies after the switch to weapons. Weapon 11 belongs to character 3,
    // so no weapon qualifies.
    EXPECT_EQ(badged(), std::vector<int>{});
    picker->removeFromParent();
    // Opened again without marked ids, the parties count once more, and character 3 passes the
    // badge on to weapon 11.
    open(2);
    EXPECT_EQ(badged(), std::vector<int>{11});

    // The status button steps level → hit points → attack, and the choice is saved.
    EXPECT_EQ(readFrames(*medal(11)->childByTag(AvatorSelect::kLevelPlate), "border_red_"), "1s40");
    ASSERT_TRUE(driver.tapFrame("GDT_status.png"));
    driver.advanceFrames(1);
    EXPECT_EQ(picker->shownPlate(), AvatorSelect::kHpPlate);
    EXPECT_FALSE(medal(11)->childByTag(AvatorSelect::kLevelPlate)->isVisible());
    // This reads the whole medal rather than one plate, so figures of the hidden level plate would
    // spoil the result.
    EXPECT_EQ(readFrames(*medal(11), "border_red_"), "20");
    // SetUp() starts this setting at 11; one step of the button makes it 12.
    EXPECT_EQ(GlobalConfig::sharedObject()->showStatus, 12u);

    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    driver.advanceFrames(1);
    ASSERT_EQ(answers.size(), 1u);
    // Going back is also an answer: the current mode with -1 in place of an id. open() emptied the
    // list, so this is the only entry.
    EXPECT_EQ(answers[0], std::make_pair(2, -1));
    EXPECT_EQ(SceneTest::findKind(scene, "AvatorSelect"), nullptr);
}

} // namespace

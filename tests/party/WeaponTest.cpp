/*
 * Drives the weapon page of the running game with taps and drags against a test server, then
 * checks what the page shows, what the local records hold and what the server stored. A test opens
 * the page, picks a character in the selection window that comes up on the first visit, and then
 * works on weapon rows, buttons or pickers. Taps are followed by settle, because windows,
 * animations and requests need time to finish. A canned reply takes the place of the server's own
 * answer to a command, which serves both to prove that no request went out and to feed the page
 * refusals and malformed data.
 */
#include "PartyFixture.h"

#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/spine/SkeletonNode.h"
#include "main/MainLayer.h"
#include "party/PageWeapon.h"
#include "records/Avator.h"
#include "records/Weapon.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"
#include "windows/AccessorySelect.h"
#include "windows/AvatorSelect.h"
#include "windows/DetailWindow.h"
#include "windows/SkinSelect.h"
#include "windows/TwoStateButton.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace engine;

namespace {

// Characters of kinds 1, 2 and 3 (rarity 3, 3 and 2) and a second kind-1 character; the sword
// and the bow are carried by the first two, the axe is rarity 4. Kinds 1 and 2 have a skin each,
// the "ribbon" group two accessories; the kind-3 character ("charm") fits nothing.
const char* const kDressKit = R"({
    "avators": [1, 2, 3, 1],
    "weapons": [101, 102, 104, 103],
    "equip": {"1": 101, "2": 102},
    "skins": [{"baseId": 1, "name": "冬の装い", "skinName": "winter"}, {"baseId": 2, "name": "祭りの装い", "skinName": "festival"}],
    "accessories": [{"imageName": "acc_ribbon_001", "name": "赤いリボン", "group": "ribbon"},
                    {"imageName": "acc_ribbon_002", "name": "青いリボン", "group": "ribbon"}],
    "ring": 1000, "ringRainbow": 10, "key": 10})";

// The ids follow the order of the starter kit. avatorIds[0] and avatorIds[3] are the two kind-1
// characters, and weaponIds[0] to weaponIds[3] are the sword (101), the bow (102), the axe (104)
// and the staff (103), so the last two are not in number order. Changing the kit's order changes
// what the indexes in the tests mean.
class WeaponTest : public PartyPageTest {
protected:
    std::string starterKit() const override { return kDressKit; }

    // A wrong page type gives null and a non-fatal failure here, so the caller has to assert the
    // result before using it.
    PageWeapon* open()
    {
        auto* page = dynamic_cast<PageWeapon*>(openPage(MainLayer::kPageWeapon));
        EXPECT_NE(page, nullptr) << driver.describeScreen();
        return page;
    }
    // Searches the running scene and gives null when no node of that kind is there. The tests also
    // use the null result to prove that a window has closed or never opened.
    static Node* find(const char* kind) { return SceneTest::findKind(Director::shared().runningScene(), kind); }
    // Needs the character selection window to be open already. A fatal assertion in a helper ends
    // only the helper, not the test that called it, so a test that depends on the choice checks
    // page->character() afterwards.
    void pick(int id)
    {
        auto* list = dynamic_cast<AvatorSelect*>(find("AvatorSelect"));
        ASSERT_NE(list, nullptr) << driver.describeScreen();
        Node* medal = list->list()->childByTag(id);
        ASSERT_NE(medal, nullptr) << id;
        driver.tap(centreOf(*medal));
        settle(0.3);
    }
    // One tap has two effects depending on the state: on a weapon the character does not carry it
    // equips it, and on the carried one it takes it off.
    void tapRow(PageWeapon* page, int weaponId)
    {
        Node* row = page->row(weaponId);
        ASSERT_NE(row, nullptr) << weaponId;
        driver.tap(centreOf(*row));
        settle(0.2);
    }
    // A difference drawn on a row: "+12", "-3" or "" for none; hp sits above attack.
    static std::string difference(const Node& row, bool hp)
    {
        // The two lines of a row are told apart only by height: 86 for hp and 23 for attack, each
        // with a tolerance of 4. If the row layout moves, these numbers must move with it, or the
        // result is an empty string.
        const float y = hp ? 86 : 23;
        std::vector<std::pair<float, std::string>> found;
        for (const Node* child : row.children()) {
            const std::string image = std::filesystem::path(child->displayedImageName()).filename().string();
            if (!child->isVisible() || std::abs(child->position().y - y) > 4) continue;
            // A digit image is the prefix plus five characters, such as "7.png", and the character
            // right after the prefix is the digit. The length check keeps out longer names that
            // merely start the same way.
            for (const char* sign : {"weapon_plus_", "weapon_minus_"})
                if (image.rfind(sign, 0) == 0 && image.size() == std::string(sign).size() + 5)
                    found.emplace_back(child->position().x, std::string(1, image[std::string(sign).size()]));
            // The bare sign gets the position −1 instead of its own, so that it sorts before
            // digits placed at zero or further right.
            if (image == "weapon_plus.png") found.emplace_back(-1, "+");
            if (image == "weapon_minus.png") found.emplace_back(-1, "-");
        }
        // Child order need not be reading order, so the parts are sorted by x. A plus sign at −1,
        // a "1" at 40 and a "2" at 52 become "+12".
        std::sort(found.begin(), found.end());
        std::string text;
        for (const auto& part : found) text += part.second;
        return text;
    }
    // Gives the text that difference() should read from a row: 12 becomes "+12", −3 becomes "-3",
    // and 0 becomes an empty string because an equal value draws nothing.
    static std::string signed_(long long value) { return value == 0 ? "" : (value > 0 ? "+" : "-") + std::to_string(std::llabs(value)); }
    static const Weapon* owned(int id) { return Weapon::loadFromId(id); }
    // Leaves through the menu as a player would, so an unsaved weapon change is sent on the way.
    // The long wait covers both the request and the change of page.
    void leave()
    {
        MainLayer::sharedObject()->menuChange(MainLayer::kPageHome);
        settle(1.5);
    }
    // Asks the server for a fresh state instead of reading the local records, which could agree
    // with the page even if nothing was saved. Element 0 of a character is its id and element 22
    // the list of weapons carried. The result is −1 for a character with empty hands and −2 for an
    // id the server does not list, so the two cannot be confused.
    int carriedOnServer(int avatorId)
    {
        rapidjson::Document state = command("home", R"("token": "", "osType": "Android")");
        for (const auto& a : state["avators"].GetArray())
            if (a[0].GetInt() == avatorId) return a[22].Empty() ? -1 : a[22][0].GetInt();
        return -2;
    }
};

TEST_F(WeaponTest, EquipCompareAndSaveOnLeaving)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    ASSERT_NE(page->character(), nullptr) << driver.describeScreen();
    ASSERT_EQ(page->character()->getWeapon()->id, weaponIds[0]);

    // The staff: the character carries it, attacks with its animation, and the rows compare with it.
    const int staff = weaponIds[3];
    // The staff has no carrier in the kit, so this is a plain change of weapon that takes nothing
    // from another character.
    tapRow(page, staff);
    ASSERT_NE(page->character()->getWeapon(), nullptr);
    EXPECT_EQ(page->character()->getWeapon()->id, staff);
    EXPECT_TRUE(page->changed());
    EXPECT_EQ(page->character()->attackAnimation, "attack_magic_01");
    // The count is compared with an earlier reading, not with a fixed number, because attacks may
    // already have started before this point. It has to grow while the page is left alone.
    const int attacksBefore = page->attacksStarted();
    settle(4);
    EXPECT_GT(page->attacksStarted(), attacksBefore);
    const Weapon* carried = owned(staff);
    for (int id : {weaponIds[0], weaponIds[1], weaponIds[2]}) {
        SCOPED_TRACE(id);
        // A row shows its own value minus the carried weapon's, so a plus means that changing to
        // it would gain points. The staff is left out of this loop and must show no difference
        // from itself.
        EXPECT_EQ(difference(*page->row(id), true), signed_(owned(id)->hp - carried->hp));
        EXPECT_EQ(difference(*page->row(id), false), signed_(owned(id)->attack - carried->attack));
    }
    EXPECT_EQ(difference(*page->row(staff), true), "");

    leave();
    EXPECT_EQ(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageHome) << driver.describeScreen();
    // The page number alone would not prove the save, so the server is asked which weapon it now
    // holds for the character.
    EXPECT_EQ(carriedOnServer(avatorIds[0]), staff);
}

TEST_F(WeaponTest, TakeOffAndBackSendsNothing)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    // The sword is what this character already carries, so the tap takes it off.
    tapRow(page, weaponIds[0]);
    EXPECT_EQ(page->character()->getWeapon(), nullptr);
    EXPECT_TRUE(page->changed());
    // Without a weapon every row gains its full values.
    for (int id : weaponIds) {
        EXPECT_EQ(difference(*page->row(id), true), signed_(owned(id)->hp)) << id;
        EXPECT_EQ(difference(*page->row(id), false), signed_(owned(id)->attack)) << id;
    }
    tapRow(page, weaponIds[0]);
    ASSERT_NE(page->character()->getWeapon(), nullptr);
    // changed() is false again although two taps were made. It tells whether the weapon differs
    // from the one the character started with, not whether anything was tapped.
    EXPECT_FALSE(page->changed());
    // A request would meet this refusal and show it.
    ASSERT_TRUE(server->canned("weaponEquip", R"({"success": false, "error": "送られてはいけない"})"));
    leave();
    EXPECT_FALSE(driver.isTextVisible("送られてはいけない"));
    EXPECT_EQ(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageHome);
}

TEST_F(WeaponTest, ARarerWeaponCannotBeChosenButShowsItsDetail)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    const int axe = weaponIds[2];
    // The axe has rarity 4 and this character rarity 3, so the row carries the locked tag. The
    // check makes sure that the tap below really meets a locked row.
    ASSERT_EQ(page->row(axe)->tag(), PageWeapon::kLockedRow);
    tapRow(page, axe);
    EXPECT_EQ(page->character()->getWeapon()->id, weaponIds[0]);
    EXPECT_FALSE(page->changed());
    const Vec2 at = centreOf(*page->row(axe));
    // A drag that starts and ends at the same point for 0.7 seconds is a long press. It opens the
    // detail window even on a row that cannot be chosen.
    driver.drag(at, at, 0.7);
    settle(0.5);
    auto* window = dynamic_cast<DetailWindow*>(find("DetailWindow"));
    ASSERT_NE(window, nullptr) << driver.describeScreen();
    ASSERT_NE(window->getWeapon(), nullptr);
    EXPECT_EQ(window->getWeapon()->id, axe);
}

TEST_F(WeaponTest, AWeaponOfAnotherCarrierMovesAndArrowsSaveFirst)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    const int bow = weaponIds[1];
    // The bow shows its carrier's medal.
    bool medal = false;
    for (Node* child : page->row(bow)->children())
        if (auto* m = dynamic_cast<Medal*>(child); m && child->tag() != PageWeapon::kMedalTag) medal = m->id() == avatorIds[1];
    EXPECT_TRUE(medal);
    tapRow(page, bow);
    // Without a pending change the arrow would have nothing to save, and the server checks below
    // would fail for the wrong reason.
    ASSERT_TRUE(page->changed());

    // The list order by id, largest first: the next character of the first one is the one before it.
    driver.tap(centreOf(*page->button("next")));
    settle(1);
    EXPECT_FALSE(page->changed());
    ASSERT_NE(page->character(), nullptr);
    EXPECT_NE(page->character()->id, avatorIds[0]);
    // One save changes two characters: the first gains the bow and its former carrier is left with
    // nothing, because a weapon has one carrier at a time.
    EXPECT_EQ(carriedOnServer(avatorIds[0]), bow);
    EXPECT_EQ(carriedOnServer(avatorIds[1]), -1);
    // What the page shows follows the server: character 2 carries nothing now.
    EXPECT_EQ(Avator::loadFromId(avatorIds[1])->getWeapon(), nullptr);

    // Round the whole list back to the first character.
    for (size_t i = 1; i < avatorIds.size(); ++i) {
        // One step was taken above, so i running from 1 to 3 adds three more. Four steps over four
        // characters end where they began, which also shows that the list wraps around.
        driver.tap(centreOf(*page->button("next")));
        settle(0.3);
    }
    ASSERT_NE(page->character(), nullptr);
    EXPECT_EQ(page->character()->id, avatorIds[0]);
}

TEST_F(WeaponTest, ASortKeepsThePlaceANewCharacterStartsAtTheTop)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    ScrollNode* list = page->weaponList();
    const Vec2 start = list->position();
    const Vec2 scrolled{start.x, start.y + 150};
    list->setPosition(scrolled);
    // If the list did not move, the check after the sort would pass without testing anything, so
    // the test stops here.
    ASSERT_NE(list->position().y, start.y) << "the list of four weapons scrolls";
    // The position is read back and not taken from the requested value, so the comparison still
    // holds if the list limits how far it can be moved.
    const Vec2 kept = list->position();
    // Calls the handler directly in place of going through the sort window. The second argument is
    // the one that ends up in weaponSortType.
    page->sortClosed(15, 1003, 0);
    EXPECT_EQ(list->position().y, kept.y);
    EXPECT_EQ(GlobalConfig::sharedObject()->weaponSortType, 1003u);
    // By hit points, smallest first.
    std::vector<int> hp;
    std::vector<Node*> rows(list->children().begin(), list->children().end());
    // y grows upwards, so sorting by falling y gives the rows from top to bottom. The order of the
    // children is not relied on, and the sort works on a copy so that the list itself stays as it
    // is.
    std::sort(rows.begin(), rows.end(), [](Node* a, Node* b) { return a->position().y > b->position().y; });
    // The medal under kMedalTag holds the weapon's id, which leads from the row to its record and
    // so to its hit points. Equal neighbours still count as sorted.
    for (Node* row : rows) hp.push_back(Weapon::loadFromId(static_cast<Medal*>(row->childByTag(PageWeapon::kMedalTag))->id())->hp);
    EXPECT_TRUE(std::is_sorted(hp.begin(), hp.end()));
    // An equip tap keeps it too; another character starts at the top.
    page->selectAvator(avatorIds[1]);
    EXPECT_EQ(list->position().y, start.y);
}

TEST_F(WeaponTest, ClosingThePickerOnTheFirstVisitGoesBack)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    // No character has been chosen yet, so the page has nothing to show once the picker is gone.
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    settle(1.5);
    // The test fixes only that the weapon page is left, not which page comes next.
    EXPECT_NE(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageWeapon);
}

TEST_F(WeaponTest, ClosingThePickerLaterChangesNothing)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    // This time the picker is opened from the page's own button with a character already shown, so
    // closing it must keep both the page and the character.
    driver.tap(centreOf(*page->button("character")));
    settle(0.4);
    ASSERT_TRUE(driver.tapFrame("GDT_select_back.png"));
    settle(1);
    EXPECT_EQ(MainLayer::sharedObject()->currentPageNumber(), MainLayer::kPageWeapon);
    ASSERT_NE(page->character(), nullptr);
    EXPECT_EQ(page->character()->id, avatorIds[0]);
    EXPECT_EQ(page->pageState(), PageWeapon::kReady);
}

TEST_F(WeaponTest, SkinsAndAccessoriesThroughTheirPickers)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    // The kit has two skins, but only the winter one is for kind 1. Both ribbon accessories fit.
    EXPECT_EQ(page->skinCount(), 1);
    EXPECT_EQ(page->accessoryCount(), 2);

    // The steps run in order and each starts from what the one before it left behind, so the skin
    // put on in the second step is what the third step takes off. Index 0 is the choice for
    // wearing nothing special, and the owned items follow from 1.
    struct Step {
        const char* button;
        const char* kind;
        int tapped;          // the choice tapped before back, −1 for none
        int wornAfter;       // the choice selected when the picker opens next
    } steps[] = {
        {"skin", "SkinSelect", -1, 0},      // unchanged: nothing sent
        {"skin", "SkinSelect", 1, 1},       // the winter skin
        {"skin", "SkinSelect", 0, 0},       // "標準" sends −1
        {"accessory", "AccessorySelect", 2, 2},
        {"accessory", "AccessorySelect", 0, 0}, // "なし"
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.button) + " " + std::to_string(s.tapped));
        driver.tap(centreOf(*page->button(s.button)));
        settle(0.4);
        // Both pickers are handled through DressSelect, so one loop body can test skins and
        // accessories alike.
        auto* picker = dynamic_cast<DressSelect*>(find(s.kind));
        ASSERT_NE(picker, nullptr) << driver.describeScreen();
        EXPECT_TRUE(driver.isTextVisible(std::string(s.button) == "skin" ? "標準" : "なし"));
        const int before = picker->selectedIndex();
        if (s.tapped < 0) {
            // A request now would meet this refusal.
            ASSERT_TRUE(server->canned("skinChange", R"({"success": false, "error": "送られてはいけない"})"));
        } else {
            driver.tap(centreOf(*picker->button(s.tapped)));
            settle(0.1);
            EXPECT_EQ(picker->selectedIndex(), s.tapped);
        }
        driver.tap(centreOf(*picker->backButton()));
        settle(0.8);
        EXPECT_EQ(find(s.kind), nullptr) << driver.describeScreen();
        EXPECT_FALSE(driver.isTextVisible("送られてはいけない"));
        if (s.tapped < 0) {
            // The test now sends the request itself and gets the refusal, which proves that the
            // page had not used it up. This also clears it away; otherwise it would answer the
            // real skin change of the next step.
            rapidjson::Document cleared = command("skinChange", R"("userSkinId": -1, "avatorBaseId": 1)");
            EXPECT_FALSE(cleared["success"].IsTrue()); // the unused canned refusal answers it
        }
        driver.tap(centreOf(*page->button(s.button)));
        settle(0.4);
        picker = dynamic_cast<DressSelect*>(find(s.kind));
        ASSERT_NE(picker, nullptr);
        // The picker is opened a second time because the selection must come from the saved state,
        // not from the tap made in the closed window.
        EXPECT_EQ(picker->selectedIndex(), s.tapped < 0 ? before : s.wornAfter);
        // The picker has to be gone before the next step, which taps a button on the page beneath.
        picker->endSelect();
        settle(0.3);
    }
    // The server agrees: kind 1 wears the default look and character 1 no accessory.
    rapidjson::Document state = command("home", R"("token": "", "osType": "Android")");
    for (const auto& a : state["avators"].GetArray()) {
        if (a[0].GetInt() != avatorIds[0]) continue;
        // Element 23 is the name of the worn skin and element 25 the list of worn accessories.
        // After the last steps they must be back to "normal" and empty.
        EXPECT_STREQ(a[23].GetString(), "normal");
        EXPECT_EQ(a[25].Size(), 0u);
    }
}

namespace {

// Gathers the images whose file name starts with "point_" at any depth below the node, adding to
// out without clearing it. The node itself is not tested, only what lies under it.
void collectDigits(const Node& node, std::vector<const Node*>& out)
{
    for (const Node* child : node.children()) {
        if (std::filesystem::path(child->displayedImageName()).filename().string().rfind("point_", 0) == 0) out.push_back(child);
        collectDigits(*child, out);
    }
}

} // namespace

// In the 960-unit window every button is whole, the skin and accessory buttons stand apart and
// left of the weapon rows, the character button right of them, and each count sits on its button.
TEST_F(WeaponTest, ButtonsStayWholeAndApart)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    ASSERT_EQ(page->skinCount(), 1);
    const Size window = Director::shared().visibleSize();
    const Rect screen{0, 0, window.width, window.height};
    for (const char* name : {"character", "sort", "skin", "accessory", "previous", "next"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(page->button(name), nullptr);
        // World rectangles are compared because the buttons may have different parents, which
        // makes their own positions useless against each other.
        EXPECT_TRUE(inside(worldRect(*page->button(name)), screen));
    }
    const Rect skin = worldRect(*page->button("skin")), accessory = worldRect(*page->button("accessory"));
    EXPECT_FALSE(overlap(skin, accessory));
    Node* row = page->row(weaponIds[0]);
    ASSERT_NE(row, nullptr);
    const Rect rowRect = worldRect(*row);
    // The right edge of the accessory button may touch the left edge of the row but not pass it.
    // The next check does the same on the other side for the character button.
    EXPECT_LE(accessory.origin.x + accessory.size.width, rowRect.origin.x);
    EXPECT_GE(worldRect(*page->button("character")).origin.x, rowRect.origin.x + rowRect.size.width);
    for (const char* name : {"skin", "accessory"}) {
        std::vector<const Node*> digits;
        collectDigits(*page->button(name), digits);
        // With no digits found, the loop below would check nothing and pass, so an empty list is a
        // failure of its own.
        EXPECT_FALSE(digits.empty()) << name;
        for (const Node* digit : digits) EXPECT_TRUE(inside(worldRect(*digit), worldRect(*page->button(name)))) << name;
    }
}

TEST_F(WeaponTest, TheWinterSkinShowsOnThePage)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    driver.tap(centreOf(*page->button("skin")));
    settle(0.4);
    auto* picker = dynamic_cast<SkinSelect*>(find("SkinSelect"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->choice(0)->displayName, "標準");
    EXPECT_EQ(picker->choice(1)->skinName, "winter");
    driver.tap(centreOf(*picker->button(1)));
    settle(0.1);
    driver.tap(centreOf(*picker->backButton()));
    settle(0.8);
    ASSERT_NE(page->character(), nullptr);
    // No page reload happens in between: the character already on display has to take over the new
    // skin name.
    EXPECT_EQ(page->character()->skinName, "winter");
    // The second kind-1 character changed with it; the kind-3 character has nothing to wear.
    EXPECT_EQ(Avator::loadFromId(avatorIds[3])->skinName, "winter");
    page->selectAvator(avatorIds[2]);
    EXPECT_EQ(page->skinCount(), 0);
    EXPECT_EQ(page->accessoryCount(), 0);
    // With a count of 0 the button must open nothing, so there is no picker to close afterwards.
    driver.tap(centreOf(*page->button("skin")));
    settle(0.3);
    EXPECT_EQ(find("SkinSelect"), nullptr);
}

TEST_F(WeaponTest, HostileReplies)
{
    PageWeapon* page = open();
    ASSERT_NE(page, nullptr);
    pick(avatorIds[0]);
    const std::string first = std::to_string(avatorIds[0]);
    // The first three replies are refusals, which must show their message. The other three claim
    // success but carry malformed or missing data, which must neither crash the page nor open the
    // dialog. The empty "avators" reply has to stay last, since it leaves no character for a later
    // case to select.
    struct Case {
        const char* what;
        const char* mode;
        std::string reply;
        const char* button; // "leave", "skin", "accessory" or "next"
        bool dialog;        // the error dialog shows the reply's "error"
    } cases[] = {
        {"a failed equip on leaving", "weaponEquip", R"({"success": false, "error": "装備できませんでした"})", "leave", true},
        {"a failed skin change", "skinChange", R"({"success": false, "error": "着替えできませんでした"})", "skin", true},
        {"a failed accessory change", "accessoryChange", R"({"success": false, "error": "付けられませんでした"})", "accessory", true},
        {"a skin array of two elements, and one without a kind", "skinChange",
         R"({"success": true, "skins": [[1, 2], ["一", 3, "種類なし", "winter", ""]]})", "skin", false},
        {"an accessory group given as a number", "accessoryChange",
         R"({"success": true, "accessories": [[0, 1, "壊れた", "acc_ribbon_001", 7, 0]]})", "accessory", false},
        {"avators without the shown character", "weaponEquip", R"({"success": true, "avators": []})", "next", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a dialog that an earlier case may have left, so that the check for the dialog
        // speaks of this case alone.
        GDTAlert::close();
        ASSERT_TRUE(server->canned(c.mode, c.reply));
        const std::string button = c.button;
        if (button == "leave" || button == "next") {
            page->selectAvator(avatorIds[0]);
            ASSERT_NE(page->character(), nullptr);
            // Taps the carried weapon to take it off, or the sword if the hands are empty. Either
            // way the state differs from the start, so there is something to save and the planted
            // reply gets used.
            tapRow(page, page->character()->getWeapon() ? page->character()->getWeapon()->id : weaponIds[0]);
            ASSERT_TRUE(page->changed());
            if (button == "leave") {
                EXPECT_FALSE(page->beforeExit(MainLayer::kPageHome));
            } else {
                driver.tap(centreOf(*page->button("next")));
            }
            settle(1);
        } else {
            driver.tap(centreOf(*page->button(c.button)));
            settle(0.4);
            auto* picker = dynamic_cast<DressSelect*>(find(button == "skin" ? "SkinSelect" : "AccessorySelect"));
            ASSERT_NE(picker, nullptr) << driver.describeScreen();
            // Picks whichever of the first two choices is not selected. Going back with the same
            // choice would send no request, and the planted reply would wait for a later case.
            driver.tap(centreOf(*picker->button(picker->selectedIndex() == 1 ? 0 : 1)));
            settle(0.1);
            driver.tap(centreOf(*picker->backButton()));
            settle(0.8);
        }
        // The text is the dialog's title, "Error". It is compared with c.dialog in both
        // directions, so an unexpected dialog fails too.
        EXPECT_EQ(driver.isTextVisible("エラー"), c.dialog) << driver.describeScreen();
        if (c.dialog) {
            EXPECT_TRUE(driver.isTextVisible("ＯＫ"));
            if (button != "leave") {
                // The picker stays open behind the dialog for another choice.
                EXPECT_NE(find(button == "skin" ? "SkinSelect" : "AccessorySelect"), nullptr);
            }
            GDTAlert::close();
            // A refused change leaves its picker open, so it is closed here for the next case.
            // After the "leave" case the search finds nothing and the line does no work.
            if (Node* picker = find(button == "skin" ? "SkinSelect" : "AccessorySelect")) static_cast<DressSelect*>(picker)->endSelect();
            settle(0.3);
            continue;
        }
        if (button == "skin") {
            // The short skin reads with defaults and fits kind 1; the one without a kind fits nobody.
            ASSERT_NE(page->character(), nullptr);
            EXPECT_EQ(page->skinCount(), 1);
            driver.tap(centreOf(*page->button("skin")));
            settle(0.4);
            auto* picker = dynamic_cast<SkinSelect*>(find("SkinSelect"));
            ASSERT_NE(picker, nullptr);
            // The default look and the skin read from [1, 2] make two.
            EXPECT_EQ(picker->choiceCount(), 2);
            // In a skin array the first element is the kind and the second the id, so [1, 2]
            // becomes skin 2 for kind 1.
            EXPECT_EQ(picker->choice(1)->userSkinId, 2);
            picker->endSelect();
            settle(0.3);
        } else if (button == "accessory") {
            ASSERT_NE(page->character(), nullptr);
            // The reply replaces the accessories known so far, so the two ribbons are gone, and
            // the entry with the number 7 as its group fits nobody.
            EXPECT_EQ(page->accessoryCount(), 0);
        } else {
            // The character switched to is gone from the reply: nothing is shown, no rows.
            EXPECT_EQ(page->character(), nullptr);
            EXPECT_TRUE(page->weaponList()->children().empty());
        }
    }
}

} // namespace

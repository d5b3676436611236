/*
 * Shows a lottery's line-up as a scrolling grid of medals. create builds the frame and buttons at
 * once, while the grid waits for the first onEnter, which compares the line-up with the player's
 * own records. Touches come in through the dispatcher while the view is on screen: dragState_
 * separates a scroll from a tap, and a tap may open the rates text or close the view.
 */
#include "gacha/GachaLineUp.h"

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "gacha/GachaCommon.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/Medal.h"
#include "widgets/ScrollNode.h"
#include "windows/SelectFrame.h"

#include <cmath>
#include <set>

using namespace engine;

namespace {

// Collects element 1 of each record, the number the line-up ids are compared with; repeated kinds
// collapse in the set, and a null list gives an empty one.
std::set<int> ownedKinds(const Array* list)
{
    std::set<int> kinds;
    if (!list) return kinds;
    for (const auto& entry : *list) kinds.insert(records::intAt(dynamic_cast<Array*>(entry.get()), 1));
    return kinds;
}

// A master file as a dictionary keyed by id text; none when missing or unreadable.
Dictionary* masterFile(const std::string& name)
{
    const std::string path = GDTUtil::path(name);
    rapidjson::Document doc;
    // Tested from left to right, so an empty path is never read and only a parsed document is
    // asked for its type.
    if (path.empty() || !TKSutil::parseJson(TKSutil::getFileText(path), doc) || !doc.IsObject()) return nullptr;
    return TKSutil::json2dict(doc);
}

} // namespace

GachaLineUp* GachaLineUp::create(Array* lineUp, const std::string& rateText)
{
    auto* view = new GachaLineUp();
    view->autorelease();
    view->lineUp_ = lineUp ? lineUp : Array::create();
    view->rateText_ = rateText;
    view->build();
    return view;
}

void GachaLineUp::build()
{
    const Size screen = Director::shared().visibleSize();
    const SelectFrame frame = buildSelectFrame(*this);
    list_ = frame.list;
    back_ = frame.back;
    addSelectTitle(*this, "gacha_lineup_title.png");
    rates_ = gacha::frameOrBlank("gacha_percentage.png");
    rates_->setPosition({screen.width / 2 + 140, screen.height - 40});
    // Over the frame, as the last one drawn.
    addChild(rates_, 2);
}

void GachaLineUp::onEnter()
{
    Node::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, kTouchPriority, true);
    registered_ = true;
    if (!built_) {
        // Set before the build, so a later entry does not add the medals twice or repeat the
        // restart message.
        built_ = true;
        buildList();
    }
}

void GachaLineUp::onExit()
{
    if (registered_) TouchDispatcher::shared().removeDelegate(this);
    registered_ = false;
    Node::onExit();
}

void GachaLineUp::buildList()
{
    const Size screen = Director::shared().visibleSize();
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    const std::set<int> avators = ownedKinds(config.avators.get());
    const std::set<int> weapons = ownedKinds(config.weapons.get());
    const int n = static_cast<int>(lineUp_->count());
    // Rows are spaced 266 apart: 10 entries give floor(9 / 3) = 3 further rows and 270 + 798 + 140
    // = 1208. The division is in floats, and the height never falls below the screen's, which also
    // covers an empty line-up.
    scrollHeight_ = std::max(270.0f + 266.0f * std::floor((n - 1) / 3.0f) + 140, screen.height);
    list_->setScrollSize(screen.width, scrollHeight_);

    RefPtr<Dictionary> avatorMaster(masterFile("GDT_avator.json"));
    RefPtr<Dictionary> weaponMaster(masterFile("GDT_weapon.json"));
    if (!avatorMaster || !weaponMaster) {
        gacha::restartForDownload();
        return;
    }
    for (int i = 0; i < n; ++i) {
        const Array* entry = lineUp_->at<Array>(static_cast<size_t>(i));
        const std::string kind = records::textAt(entry, 0);
        const std::string id = records::textAt(entry, 1);
        Medal* medal = nullptr;
        int baseId = 0;
        if (kind == "avator") {
            if (Avator* avator = Avator::load(avatorMaster->getArray(id))) {
                medal = Medal::createWithAvator(avator, true, true);
                baseId = avator->baseId;
            }
        } else if (kind == "weapon") {
            if (Weapon* weapon = Weapon::load(weaponMaster->getArray(id))) {
                medal = Medal::createWithWeapon(weapon);
                baseId = weapon->baseId;
            }
        }
        if (!medal) continue;
        // Places follow i, not the number of medals made, so a skipped entry leaves a gap. Entry 4
        // is column 1, row 1: x is the middle - 63 and y is scrollHeight_ / 2 - 536.
        const int column = i % 3;
        const int row = i / 3;
        medal->setPosition({screen.width / 2 - 330 + 267.0f * column, scrollHeight_ / 2 - 270 - 266.0f * row});
        medal->setTag(baseId);
        list_->addChild(medal);
        const std::set<int>& owned = kind == "avator" ? avators : weapons;
        if (!owned.count(std::atoi(id.c_str()))) {
            // The black picture on a grey medal makes the silhouette.
            if (Node* picture = medal->childByTag(Medal::kPictureTag)) picture->setColor({0, 0, 0});
            medal->setColor({128, 128, 128});
            Sprite* secret = gacha::frameOrBlank("gacha_secret.png");
            secret->setPosition({129, 129});
            medal->addChild(secret, 10, kSecretTag);
        }
    }
}

bool GachaLineUp::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    dragState_ = 0;
    list_->touchesBegan({touch});
    return true;
}

void GachaLineUp::touchMoved(Touch* touch)
{
    // Only vertical travel of more than 5 units counts as a drag, and the state stays 1 even if
    // the finger comes back.
    if (std::fabs(touch->location().y - touchStart_.y) > 5) dragState_ = 1;
    if (dragState_ == 1) list_->touchesMoved({touch});
}

void GachaLineUp::touchEnded(Touch* touch)
{
    list_->touchesEnded({touch});
    const bool tap = dragState_ == 0;
    dragState_ = 2;
    if (!tap) return;
    if (nodeContainsTouch(*rates_, *touch)) {
        GDTAlert::show("提供割合", rateText_, "", "ＯＫ", this, nullptr, TextHAlignment::Left);
    } else if (nodeContainsTouch(*back_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        // Taking the view off its parent runs onExit, which also ends its touch registration.
        removeFromParent();
    }
}

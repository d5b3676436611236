/*
 * Shows the lottery page: it asks the server for the list of lotteries, draws one banner for each
 * lottery in the chosen category, and turns taps into paid draws. A reply fills all_,
 * loadGachaList filters it into shown_, and the banner tag links a node on screen to its lottery.
 * A draw runs from tapped to startGacha, which checks the price and asks for consent, then
 * requestGacha, then gachaResult, which puts a GachaResult on top. touchState_ gates every tap,
 * and drawCount_ and selectedTag_ carry the choice across the dialog.
 */
#include "gacha/PageGacha.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "gacha/GachaCommon.h"
#include "gacha/GachaLineUp.h"
#include "gacha/GachaResult.h"
#include "gacha/PageShop.h"
#include "main/MainLayer.h"
#include "net/GdtHttpRequest.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"
#include "widgets/ScrollNode.h"

#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

constexpr const char* kFallbackBackground = "base_title.png";

bool ownsCharacter()
{
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    return config.avators && config.avators->count() > 0;
}

// The stock of the paying item: the count of the last entry with that code, else 0.
Item* payingItem(int code)
{
    // Gives the item record itself, and callers must test it for null: updateItemNum then shows 0
    // and startGacha refuses the draw.
    return GlobalConfig::sharedObject()->findItemById(code);
}

Sprite* button(Node* parent, const std::string& frame, Vec2 at)
{
    Sprite* sprite = gacha::frameOrBlank(frame);
    sprite->setPosition(at);
    parent->addChild(sprite);
    return sprite;
}

bool isYes(Ref* answer)
{
    // A null answer, an object that is not an Integer and any number other than 1 all count as a
    // no.
    auto* pressed = dynamic_cast<Integer*>(answer);
    return pressed && pressed->value() == 1;
}

} // namespace

PageGacha* PageGacha::create()
{
    auto* page = new PageGacha();
    page->autorelease();
    page->build();
    return page;
}

std::string PageGacha::backgroundFile()
{
    const std::string settings = GDTUtil::path("GDT_setting.json");
    rapidjson::Document doc;
    // The object test has to come before FindMember, which RapidJSON allows only on objects. A
    // missing or unreadable settings file ends in the fallback picture.
    if (settings.empty() || !TKSutil::parseJson(TKSutil::getFileText(settings), doc) || !doc.IsObject()) return kFallbackBackground;
    auto found = doc.FindMember("gachaBackground");
    if (found == doc.MemberEnd() || !found->value.IsString()) return kFallbackBackground;
    const std::string name = found->value.GetString();
    if (name.empty()) return kFallbackBackground;
    // A file found on the search paths wins over one of the same name reached through
    // GDTUtil::path.
    const std::string own = FileUtils::shared().fullPathForFilename(name);
    if (!own.empty()) return own;
    const std::string downloaded = GDTUtil::path(name);
    return downloaded.empty() ? kFallbackBackground : downloaded;
}

void PageGacha::build()
{
    // The frames must be loaded first, because the buttons below are looked up by frame name.
    SpriteFrameCache::shared().addSpriteFramesWithFile("gacha_images.plist");
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);

    background_ = Sprite::create(backgroundFile());
    if (!background_) background_ = Sprite::create(kFallbackBackground);
    // The blank sprite is the last resort, so that background_ can be positioned and added even
    // when neither picture loads.
    if (!background_) background_ = Sprite::create();
    background_->setPosition({screen.width / 2, screen.height / 2});
    addChild(background_);

    list_ = ScrollNode::create(screen.width, screen.height);
    list_->setCascadeOpacityEnabled(true);
    addChild(list_);

    const float x = screen.width - 64;
    homeButton_ = button(this, "GDT_select_home.png", {x, 510});
    avatorTab_ = button(this, "gacha_avator.png", {x, 380});
    // A player without a character gets only the home and avator buttons, so tapped tests the
    // other two tabs for null before using them.
    if (ownsCharacter()) {
        weaponTab_ = button(this, "gacha_weapon.png", {x, 250});
        limitedTab_ = button(this, "gacha_limited.png", {x, 120});
    }

    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "gachaData");
    request->setString("userId", GlobalConfig::sharedObject()->userId);
    // The observer is in place before the request is posted, so the reply has a receiver however
    // early it comes.
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { getData(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void PageGacha::onEnter()
{
    GDTPageBase::onEnter();
    TouchDispatcher::shared().addStandardDelegate(this, 0);
    // Remembers that the delegate was added, so that onExit removes it only in that case.
    registered_ = true;
    GlobalConfig& config = *GlobalConfig::sharedObject();
    if (!ownsCharacter()) {
        config.tutorial("firstGacha", false);
    } else if (config.tutorialFlg->has("toWeapon")) {
        config.tutorial("weaponGacha", false);
    }
}

void PageGacha::onExit()
{
    // The callbacks capture this page, so they are dropped when it leaves the screen and a late
    // reply cannot reach it through them.
    NotificationCenter::shared().removeAllObservers(this);
    if (registered_) TouchDispatcher::shared().removeDelegate(this);
    registered_ = false;
    shown_.clear();
    GDTPageBase::onExit();
}

void PageGacha::getData(Ref* note)
{
    ApiReply reply;
    // This reply's failure text comes under "message".
    if (!gacha::takeReply(this, note, reply, "message")) return;
    all_.clear();
    auto list = reply.doc.FindMember("gacha");
    // With "gacha" missing or not an array, all_ stays empty and the page simply shows no banners.
    if (list != reply.doc.MemberEnd() && list->value.IsArray()) {
        RefPtr<Array> entries(TKSutil::json2array(list->value));
        for (const auto& entry : *entries) {
            if (GachaDat* dat = GachaDat::create(dynamic_cast<Array*>(entry.get()))) all_.emplace_back(dat);
        }
    }
    loadGachaList();
    touchState_ = kTapsAccepted;
}

void PageGacha::loadGachaList()
{
    const Size screen = Director::shared().visibleSize();
    shown_.clear();
    // Filters the lotteries already received, so changing the tab needs no new request.
    for (const auto& dat : all_)
        if (dat->category == category_) shown_.push_back(dat);
    // The height grows with the banners but never falls below the screen: three banners need 3 *
    // kBannerStep + 60, and the screen height is used if that is larger.
    listHeight_ = std::max(kBannerStep * static_cast<float>(shown_.size()) + 60, screen.height);
    list_->removeAllChildren();
    list_->setScrollSize(screen.width, listHeight_);
    list_->setOpacity(0);

    const bool owner = ownsCharacter();
    int i = 0;
    for (const auto& dat : shown_) {
        // A missing banner picture abandons the whole list and calls for a restart to download it.
        Sprite* banner = gacha::downloadedPicture("GDT_gacha_" + dat->gachaName + ".png");
        if (!banner) {
            gacha::restartForDownload();
            return;
        }
        // shown_ holds a single category, so this skips either all banners or none. That keeps i
        // equal to the index in shown_, which updateItemNum relies on to find a banner.
        if (!owner && dat->category != "avator") continue;
        banner->setCascadeOpacityEnabled(true);
        banner->setPosition({screen.width * 0.5f - 60, listHeight_ / 2 - kBannerStep * static_cast<float>(i) - 315});
        // The tag is the link back from the node: tapped finds the banner by it, and
        // selectedLottery finds the lottery.
        dat->bannerTag = kBannerTagBase + i;
        list_->addChild(banner, 0, dat->bannerTag);

        std::vector<Sprite*> costs;
        // Item id 0 means the lottery is paid in keys. Ten draws then cost nine times the price,
        // so a price of 5 shows 5 and 45. The same sums are in startGacha and must change together
        // with these.
        if (dat->payItemId == 0) {
            for (Vec2 at : {Vec2{100, 60}, Vec2{430, 60}}) costs.push_back(button(banner, "gacha_key.png", at));
            TKSutil::addNumStr(costs[0], dat->price, "gacha_num_%c.png", {85, 36}, 10, 1, 0, TKSutil::kAlignRight);
            TKSutil::addNumStr(costs[1], 9 * dat->price, "gacha_num_%c.png", {85, 36}, 10, 1, 0, TKSutil::kAlignRight);
            Sprite* lineUp = button(banner, "gacha_lineup.png", {755, 50});
            lineUp->setTag(kLineUpTag);
        } else if (owner) {
            // The stock digits get a node of their own, so updateItemNum can clear and redraw them
            // without touching the rest of the banner.
            Node* stock = Node::create();
            stock->setPosition({banner->contentSize().width / 2, banner->contentSize().height / 2});
            banner->addChild(stock, 1, kStockTag);
            for (Vec2 at : {Vec2{100, 60}, Vec2{430, 60}}) {
                Sprite* label = gacha::downloadedPicture("GDT_gacha_" + dat->gachaName + "_key.png");
                // An empty sprite stands in for a missing label, because costs[0] and costs[1]
                // must both exist for the numbers below.
                if (!label) label = Sprite::create();
                label->setPosition(at);
                banner->addChild(label);
                costs.push_back(label);
            }
            TKSutil::addNumStr(costs[0], dat->price, "gacha_num_%c.png", {85, 36}, 10, 1, 0, TKSutil::kAlignRight);
            // Item lotteries give no discount: a price of 5 shows 50 for ten draws.
            TKSutil::addNumStr(costs[1], 10 * dat->price, "gacha_num_%c.png", {85, 36}, 10, 1, 0, TKSutil::kAlignRight);
        }
        button(banner, "GDT_gacha1.png", {230, 40})->setTag(kOneDrawTag);
        button(banner, "GDT_gacha10.png", {570, 40})->setTag(kTenDrawTag);
        ++i;
    }
    // Has to follow the loop, since it looks up the stock nodes made there.
    updateItemNum();
    list_->runAction(FadeIn::create(0.3f));
}

void PageGacha::updateItemNum()
{
    for (size_t j = 0; j < shown_.size(); ++j) {
        const GachaDat& dat = *shown_[j];
        if (dat.payItemId <= 0) continue;
        Node* banner = list_->childByTag(kBannerTagBase + static_cast<int>(j));
        Node* stock = banner ? banner->childByTag(kStockTag) : nullptr;
        if (!stock) continue;
        stock->removeAllChildren();
        Item* item = payingItem(dat.payItemId);
        TKSutil::addNumStrWithColor(stock, item ? item->count : 0, "training_num_%c.png", {-147, -133}, 16, 1, {255, 255, 255});
    }
}

void PageGacha::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    touchStart_ = touches.front()->location();
    dragState_ = 0;
}

void PageGacha::touchesMoved(const TouchSet& touches)
{
    if (touches.empty()) return;
    // Only vertical movement of the first touch counts. Once past the limit the touch stays a
    // drag, even if the finger returns to its start, until touchesBegan sets 0 again.
    if (std::fabs(touches.front()->location().y - touchStart_.y) > kDragDistance) dragState_ = 1;
}

void PageGacha::touchesEnded(const TouchSet& touches)
{
    if (!touches.empty() && touchState_ == kTapsAccepted && dragState_ == 0) tapped(touches.front());
    dragState_ = 2;
}

void PageGacha::tapped(Touch* touch)
{
    SoundManager& sound = *SoundManager::sharedObject();
    for (const auto& dat : shown_) {
        Node* banner = list_->childByTag(dat->bannerTag);
        if (!banner) continue;
        Node* one = banner->childByTag(kOneDrawTag);
        Node* ten = banner->childByTag(kTenDrawTag);
        const bool inTen = ten && nodeContainsTouch(*ten, *touch);
        // The ten-draw button wins if both contain the touch. The choice is stored before
        // startGacha, which reads it.
        if (inTen || (one && nodeContainsTouch(*one, *touch))) {
            sound.playSE(SoundManager::kSelect);
            drawCount_ = inTen ? 10 : 1;
            selectedTag_ = dat->bannerTag;
            startGacha();
            return;
        }
        Node* lineUp = banner->childByTag(kLineUpTag);
        if (lineUp && nodeContainsTouch(*lineUp, *touch)) {
            sound.playSE(SoundManager::kSelect);
            addChild(GachaLineUp::create(dat->lineUp.get(), dat->rateText), 999);
        }
    }
    if (nodeContainsTouch(*homeButton_, *touch)) {
        sound.playSE(SoundManager::kDialogCancel);
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageHome);
    } else if (nodeContainsTouch(*avatorTab_, *touch)) {
        selectCategory("avator");
    } else if (weaponTab_ && nodeContainsTouch(*weaponTab_, *touch)) {
        selectCategory("weapon");
    } else if (limitedTab_ && nodeContainsTouch(*limitedTab_, *touch)) {
        selectCategory("limited");
    }
}

void PageGacha::selectCategory(const std::string& category)
{
    if (category_ == category) return;
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    category_ = category;
    loadGachaList();
}

GachaDat* PageGacha::selectedLottery() const
{
    // Gives null when no shown lottery has the tag, for example after shown_ was cleared, and both
    // callers then stop.
    for (const auto& dat : shown_)
        if (dat->bannerTag == selectedTag_) return dat.get();
    return nullptr;
}

void PageGacha::startGacha()
{
    GachaDat* dat = selectedLottery();
    if (!dat) return;
    const GlobalConfig& config = *GlobalConfig::sharedObject();
    char text[512];
    if (dat->payItemId == 0) {
        const int cost = drawCount_ == 10 ? 9 * dat->price : dat->price;
        // Exactly enough is accepted: with a price of 5, ten draws need 45, so 45 keys go on to
        // the confirmation and 44 lead to the shop question.
        if (cost > config.key) {
            GDTAlert::show("確認", "キーが足りません、ショップページを開きますか？", this, [this](Ref* answer) { needKey(answer); });
            return;
        }
        std::snprintf(text, sizeof text, "キー%i個を使用してガチャを回します、\nよろしいですか？", cost);
    } else {
        const int cost = drawCount_ == 10 ? 10 * dat->price : dat->price;
        Item* item = payingItem(dat->payItemId);
        // Without a record there is no keyText to name, so this case has its own general message.
        if (!item) {
            GDTAlert::show("確認", "コインが足りません", "", "OK", this, nullptr);
            return;
        }
        if (item->count < cost) {
            GDTAlert::show("確認", item->keyText + "が足りません", "", "OK", this, nullptr);
            return;
        }
        std::snprintf(text, sizeof text, "『%s』%i個を使用してガチャを回します、\nよろしいですか？", item->keyText.c_str(), cost);
    }
    GDTAlert::show("確認", text, this, [this](Ref* answer) { requestGacha(answer); });
}

void PageGacha::requestGacha(Ref* answer)
{
    GachaDat* dat = selectedLottery();
    if (!isYes(answer) || !dat) return;
    // Set before the request goes out, so that further taps, including the tabs and the home
    // button, are ignored while the draw runs.
    touchState_ = kDrawRunning;
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "gachaStart");
    request->setString("userId", GlobalConfig::sharedObject()->userId);
    request->setString("name", dat->gachaName);
    // Sends the number of draws, 1 or 10, and not the cost worked out for the dialog.
    request->setInt("type", drawCount_);
    NotificationCenter::shared().addObserver(this, [this](Ref* reply) { gachaResult(reply); }, GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request.get());
}

void PageGacha::needKey(Ref* answer)
{
    if (isYes(answer)) addChild(PageShop::create(), 1000);
}

void PageGacha::gachaResult(Ref* note)
{
    ApiReply reply;
    if (!gacha::takeReply(this, note, reply)) return;
    GlobalConfig& config = *GlobalConfig::sharedObject();
    // The user data is updated first, so that updateItemNum redraws the stock from the new counts.
    config.updateUserInfo(reply.doc);
    updateItemNum();

    // A key that is missing or holds no array gives an empty array instead of null.
    auto arrayOf = [&](const char* key) -> Array* {
        auto found = reply.doc.FindMember(key);
        return found != reply.doc.MemberEnd() && found->value.IsArray() ? TKSutil::json2array(found->value) : Array::create();
    };
    Array* prizes = arrayOf("gachaResult");
    Array* stages = arrayOf("jailDat");
    Array* quests = arrayOf("questComplete");
    auto mode = reply.doc.FindMember("gachaMode");
    const std::string gachaMode = mode != reply.doc.MemberEnd() && mode->value.IsString() ? mode->value.GetString() : "";
    // An empty quest list is passed as null, which GachaResult accepts as none. The order 1001
    // puts the result above the shop at 1000 and the line-up at 999.
    addChild(GachaResult::create(prizes, stages, this, quests->count() > 0 ? quests : nullptr, gachaMode), 1001);
    scheduleOnce("waitTouchMode", [this](float) { waitTouchMode(); }, 1.0f);
}

/*
 * Shows a popup list of bosses filled from a server reply and turns taps into battles, result
 * collection or closing. build makes the window's nodes and must run before anything else here;
 * requestList then fetches the data, and its reply passes through applyEvents and showBosses,
 * which makes one plate per boss and starts the one-second timeUpdate. bosses_ and plates_ run in
 * parallel, so index i means the same boss in both. ready_ gates the taps: it is off from the
 * request until the plates stand, and again while a result is collected or the window closes.
 */
#include "battle/BossListWindow.h"

#include "engine/Array.h"
#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/ProgressTimer.h"
#include "engine/SceneRoutes.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "engine/actions/Eases.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "net/ApiReply.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"
#include "windows/MemberSelect.h"

#include <cmath>

using namespace engine;

namespace {

// Seconds the window takes to grow in and, in end(), to shrink away.
constexpr float kGrow = 0.3f;
// Distance between the centres of two rows; a plate without a picture is 130 high, which leaves a
// gap of 15.
constexpr float kRowHeight = 145;
constexpr const char* kStaminaItem = "item_event_stamina";

Sprite* addFrame(Node* parent, const std::string& name, Vec2 at, int z = 0, int tag = Node::kNoTag)
{
    Sprite* sprite = records::frameSprite(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z, tag);
    return sprite;
}

} // namespace

void BossListWindow::build(float cancelX)
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("event_images.plist");
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);
    window_ = PageParts::picture("window_base.png");
    // An empty sprite takes the place of a missing picture, because everything below is attached
    // to window_.
    if (!window_) window_ = Sprite::create();
    window_->setPosition({screen.width / 2, screen.height / 2 - 30});
    // The window starts invisible at scale 0; onEnter lets it grow to full size.
    window_->setScale(0);
    addChild(window_);
    const Size size = window_->contentSize();
    addFrame(window_, "bosslist_title.png", {230, 513}, 2);
    // Only the strip from y 105 to 490 shows list content, so scrolled plates cover neither the
    // title above nor the buttons below.
    ClippingNode* clip = ClippingNode::create(Rect{0, 105, size.width, 385});
    window_->addChild(clip, 1);
    list_ = ScrollNode::create(size.width, size.height);
    clip->addChild(list_);
    cancel_ = addFrame(window_, "GDT_cancel.png", {cancelX, 45}, 3);
    staminaArea_ = addFrame(window_, "GDT_event_staminaarea.png", {660, 526}, 3);
    staminaTimer_ = Node::create();
    window_->addChild(staminaTimer_, 4);
}

Node* BossListWindow::plate(size_t index) const
{
    return index < plates_.size() ? plates_[index] : nullptr;
}

void BossListWindow::onEnter()
{
    Node::onEnter();
    // Entering again while still registered must not add the touch delegate a second time.
    if (registered_) return;
    registered_ = true;
    TouchDispatcher::shared().addTargetedDelegate(this, kPriority, true);
    window_->runAction(EaseOut::create(ScaleTo::create(kGrow, 1), 2));
}

// Undoes what onEnter and showBosses set up. With plates_ empty no plate can be tapped, and
// clearing chosen_ makes a late answer from the member selection do nothing.
void BossListWindow::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    unschedule("timeUpdate");
    bosses_.clear();
    plates_.clear();
    chosen_ = nullptr;
    Node::onExit();
}

// Turning ready_ off at once makes touchEnded ignore taps until the new plates stand. After a
// failed reply it stays off, and the dialog leads to ErrorRestart.
void BossListWindow::requestList(Dictionary* command)
{
    ready_ = false;
    // The reply arrives later; this reference keeps the window alive for the callback.
    RefPtr<BossListWindow> self(this);
    postCommand(this, command, [self](ApiReply& reply) {
        if (!reply.ok()) return self->showFailure(reply);
        // Event data goes in first, so that decoratePlate and timeUpdate already work with the new
        // state.
        self->applyEvents(reply);
        RefPtr<Array> entries;
        // A missing or wrongly typed "boss" leaves entries null, which showBosses treats as an
        // empty list.
        if (auto it = reply.doc.FindMember("boss"); it != reply.doc.MemberEnd() && it->value.IsArray())
            entries = TKSutil::json2array(it->value);
        self->showBosses(entries.get());
    });
}

void BossListWindow::applyEvents(const ApiReply& reply)
{
    auto it = reply.doc.FindMember("event");
    if (it == reply.doc.MemberEnd() || !it->value.IsArray()) return;
    RefPtr<Array> events(TKSutil::json2array(it->value));
    for (size_t i = 0; i < events->count(); ++i)
        if (auto* entry = events->at<Array>(i)) GlobalConfig::sharedObject()->setEventDat(entry);
}

void BossListWindow::showFailure(const ApiReply& reply)
{
    // The reply's own text is the default; only a refused reply with a string "message" in its
    // document replaces it.
    std::string text = reply.message;
    if (reply.kind == ApiReply::Kind::Refused) {
        auto it = reply.doc.FindMember("message");
        if (it != reply.doc.MemberEnd() && it->value.IsString()) text = it->value.GetString();
    }
    GDTAlert::show("エラー", text, "", "OK", this, [](Ref*) { ErrorRestart::run(); });
}

void BossListWindow::showBosses(const Array* entries)
{
    // plates_ holds plain pointers to children of list_, so it is emptied before those children
    // are removed.
    bosses_.clear();
    plates_.clear();
    list_->removeAllChildren();
    if (entries) {
        for (size_t i = 0; i < entries->count(); ++i) bosses_.emplace_back(BossDat::create(entries->at<Array>(i)));
    }
    const Size size = window_->contentSize();
    // The scroll area grows with the rows but is never lower than the window: three bosses need
    // 145 * 3 + 275 = 710.
    const float height = std::max(kRowHeight * static_cast<float>(bosses_.size()) + 275, size.height);
    list_->setScrollSize(size.width, height);
    for (size_t i = 0; i < bosses_.size(); ++i) {
        const BossDat& boss = *bosses_[i];
        // Rows count down from the top, with y measured from the list's middle. At height 710 the
        // first three plates stand at 130, -15 and -160.
        const float y = height / 2 - 225 - kRowHeight * static_cast<float>(i);
        Sprite* plate = nullptr;
        if (const std::string file = boss.plateFileName(); !file.empty()) plate = PageParts::downloaded(file);
        if (!plate) {
            // Without its picture the plate keeps its place and can still be tapped.
            plate = Sprite::create();
            plate->setContentSize({600, 130});
        }
        plate->setPosition({390, y});
        list_->addChild(plate, 0, plateTag(i));
        plates_.push_back(plate);
        decoratePlate(plate, boss);
        addFrame(plate, "GDT_boss_hpguage.png", {343, 60}, 1);
        ProgressTimer* bar = ProgressTimer::create(records::frameSprite("GDT_boss_hpguage_max.png"));
        bar->setType(ProgressTimer::Type::Bar);
        // Midpoint x 0 with change rate (1, 0) fixes the bar's left end and changes only its
        // width, so 40 percent shows the left 40 percent.
        bar->setMidpoint({0, 0.5f});
        bar->setBarChangeRate({1, 0});
        bar->setPercentage(boss.hpPercent());
        bar->setPosition({343, 60});
        plate->addChild(bar, 2);
        // An empty holder that timeUpdate finds by its tag and fills with count-down digits; it
        // stays empty for a boss without hit points.
        Node* timer = Node::create();
        plate->addChild(timer, 3, kTimerTag);
    }
    // -1 means no icons drawn yet, so the timeUpdate below draws them.
    staminaShown_ = -1;
    schedule("timeUpdate", [this](float) { timeUpdate(); }, 1);
    // Fills the count-downs and icons now instead of a second later.
    timeUpdate();
    ready_ = true;
}

void BossListWindow::drawStaminaIcons()
{
    staminaArea_->removeAllChildren();
    const int stamina = GlobalConfig::sharedObject()->stamina();
    // With stamina 2 the icons at x 70 and 114 are full and the one at 158 is empty; more than
    // three still shows three full ones.
    for (int i = 0; i < kStaminaIcons; ++i)
        addFrame(staminaArea_, i < stamina ? "GDT_event_stamina.png" : "GDT_event_stamina_empty.png",
                 {70 + 44 * static_cast<float>(i), 30}, 1);
    staminaShown_ = stamina;
}

// Characters placed right to left from `right`: the digits of hours and seconds' tens stand
// `narrow` apart, the rest `wide`.
void BossListWindow::drawTimer(Node* node, int64_t seconds, const char* format, float right, float y, float narrow,
                               float wide, float scale)
{
    node->removeAllChildren();
    const std::string text = bossTimerText(seconds);
    float x = right;
    for (size_t k = text.size(); k-- > 0;) {
        const size_t fromRight = text.size() - 1 - k;
        // The last character stands at `right` and each earlier one steps left. With right 510,
        // narrow 20 and wide 25, eight characters stand at 510, 490, 470, 445, 425, 405, 380 and
        // 355.
        if (fromRight > 0) x -= (fromRight == 1 || fromRight == 2 || fromRight == 4 || fromRight == 5) ? narrow : wide;
        char name[32];
        // Each character picks its own picture, so every character the timer text can hold needs a
        // frame of that name.
        std::snprintf(name, sizeof name, format, text[k]);
        addFrame(node, name, {x, y})->setScale(scale);
    }
}

void BossListWindow::timeUpdate()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    const int64_t now = config->now();
    for (size_t i = 0; i < bosses_.size() && i < plates_.size(); ++i) {
        BossDat& boss = *bosses_[i];
        if (boss.bossHp <= 0) continue;
        const int64_t left = boss.secondsLeft(now);
        // The digits are rebuilt only when the shown value changes, which spares removing and
        // creating sprites for nothing.
        if (left == boss.shownSeconds) continue;
        boss.shownSeconds = left;
        if (Node* timer = plates_[i]->childByTag(kTimerTag)) drawTimer(timer, left, "boss_num_%c.png", 510, 27, 20, 25, 1);
    }
    const int64_t staminaLeft = config->staminaFullIn(now);
    if (staminaLeft != staminaSecondsShown_) {
        staminaSecondsShown_ = staminaLeft;
        // Steps of 7 and 11 units fit the gold digits at half size.
        drawTimer(staminaTimer_, staminaLeft, "point_%c.png", 815, 527, 7, 11, 0.5f);
    }
    // Also catches stamina changed elsewhere, such as by the recovery request, within a second.
    if (config->stamina(now) != staminaShown_) drawStaminaIcons();
}

bool BossListWindow::touchBegan(Touch* touch)
{
    touchStart_ = touch->location();
    dragged_ = false;
    list_->touchesBegan({touch});
    // Every touch is claimed, even outside the window, because a tap there closes it.
    return true;
}

void BossListWindow::touchMoved(Touch* touch)
{
    // Only vertical movement counts, and the mark lasts until the next touch: from y 300, reaching
    // 304 is still a tap, while reaching 306 makes it a drag even if the finger returns.
    if (std::fabs(touch->location().y - touchStart_.y) > kDragDistance) dragged_ = true;
    list_->touchesMoved({touch});
}

void BossListWindow::touchEnded(Touch* touch)
{
    // The list gets the end of the touch before the checks, so that its scrolling finishes even
    // when the tap is ignored.
    list_->touchesEnded({touch});
    if (!ready_ || dragged_ || closing_) return;
    // Tested before the plates, so the cancel button wins over a plate scrolled beneath it.
    if (nodeContainsTouch(*cancel_, *touch) || !nodeContainsTouch(*window_, *touch)) {
        SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
        end();
        return;
    }
    for (size_t i = 0; i < plates_.size(); ++i) {
        if (!nodeContainsTouch(*plates_[i], *touch)) continue;
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        plateTapped(i);
        return;
    }
}

void BossListWindow::end()
{
    // A second call while shrinking does nothing, so close() is queued once.
    if (closing_) return;
    closing_ = true;
    ready_ = false;
    // Stops a growth still running, which would otherwise work against the shrinking.
    window_->stopAllActions();
    window_->runAction(Sequence::create(
        {EaseIn::create(ScaleTo::create(kGrow, 0), 2), CallFunc::create([this] { close(); }, this)}));
}

void BossListWindow::close()
{
    // Leaving the parent may drop the last reference; this one keeps the window alive to the end
    // of the method. The callback is moved out first and runs from the local copy.
    RefPtr<BossListWindow> self(this);
    std::function<void()> onClose = std::move(onClose_);
    removeFromParent();
    if (onClose) onClose();
}

// A boss that can't be fought goes to the subclass's collectResult. For the others, empty stamina
// leads to the recovery question or a notice, and anything above zero to the member selection.
void BossListWindow::plateTapped(size_t index)
{
    BossDat* boss = bosses_[index].get();
    if (!fightable(*boss)) {
        // Blocks further taps during collection; within this class only showBosses turns ready_ on
        // again.
        ready_ = false;
        collectResult(boss);
        return;
    }
    GlobalConfig* config = GlobalConfig::sharedObject();
    if (config->stamina() <= 0) {
        Item* item = config->findItem(kStaminaItem);
        if (item && item->count > 0) {
            askRecovery();
        } else {
            GDTAlert::show("確認", "スタミナが足りません", "", noStaminaButton(), this, nullptr);
        }
        return;
    }
    // Held by reference, so the boss outlives a rebuilt list while the selection is open.
    chosen_ = boss;
    MemberSelect::Handlers handlers;
    RefPtr<BossListWindow> self(this);
    handlers.answer = [self](bool cancelled) {
        if (cancelled || !self->chosen_) return;
        self->startBattle(self->chosen_.get());
    };
    handlers.openFormation = [] { PageLinks::switchTo(1100); };
    MemberSelect* select = MemberSelect::create(std::move(handlers));
    const std::string eventId = eventIdOf(*boss);
    for (const auto& event : config->events)
        if (event && event->eventId == eventId) select->setupSpecialPoint(event->specialPoint);
    // Drawn above the window, which was added without a z of its own.
    addChild(select, 100);
}

void BossListWindow::askRecovery()
{
    Item* item = GlobalConfig::sharedObject()->findItem(kStaminaItem);
    // The item is looked up again here, and a missing one shows as 0.
    const std::string question =
        "スタミナが足りません、\n回復薬を使用しますか？（あと" + std::to_string(item ? item->count : 0) + "個）";
    RefPtr<BossListWindow> self(this);
    GDTAlert::show("確認", question, this, [self](Ref* result) {
        auto* chosen = dynamic_cast<Integer*>(result);
        // Only the answer 1 goes on; a null or any other result counts as no.
        if (!chosen || chosen->value() != 1) return;
        RefPtr<Dictionary> request(Dictionary::create());
        request->setString("mode", "staminaRecovery");
        postCommand(self.get(), request.get(), [self](ApiReply& reply) {
            if (!reply.ok()) {
                GDTAlert::show("エラー", reply.message, "", "ＯＫ", self.get(), [](Ref*) { ErrorRestart::run(); });
                return;
            }
            // This refreshes the player's data but starts no battle; the player has to tap the
            // boss again.
            GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
        });
    });
}

void BossListWindow::startBattle(BossDat* boss)
{
    RefPtr<Dictionary> params(Dictionary::create());
    params->setInt("partyIdx", static_cast<int>(GlobalConfig::sharedObject()->partyIdx));
    params->setString("areaId", boss->areaId);
    params->set("bossDat", boss);
    // If no scene can be made, the list simply stays on screen.
    if (Scene* battle = SceneRoutes::makeScene(SceneRoutes::kBattle, params.get()))
        Director::shared().replaceScene(TransitionCrossFade::create(0.5f, battle));
}

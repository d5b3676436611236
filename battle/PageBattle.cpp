/*
 * Shows a quest map built from a local story file and leads from a tapped block to a battle or a
 * story scene. loadStory() turns the file into blocks, link lines, a clear percentage, the party
 * leader's figure and, if there is event data, a header. A tap goes through touchesEnded() to
 * blockTapped(), then through windows or a server request to startBattle() or startScript().
 * state_ ties this together: map taps count only in kReady, and opening a window or sending a
 * request sets kBuilding until the answer arrives. The chosen block is passed on through
 * GlobalConfig.
 */
#include "battle/PageBattle.h"

#include "battle/BattleLayer.h"
#include "battle/MissionWindow.h"
#include "battle/QuestMapLayout.h"
#include "battle/StoryBlock.h"
#include "battle/UnlockWindow.h"
#include "engine/Array.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/Value.h"
#include "engine/actions/Actions.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "engine/transitions/TransitionFadeDown.h"
#include "net/GdtHttpRequest.h"
#include "records/ArrayRead.h"
#include "records/Avator.h"
#include "records/EventDat.h"
#include "records/GDTUtil.h"
#include "records/Item.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"
#include "windows/MemberSelect.h"
#include "net/ApiReply.h"

#include <cmath>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr int kWindowZ = 1000;
constexpr int kLotteryPage = 900;

// Map "m1" and area "a2" give the flag "m1_a2_clear". Its presence is what counts, not its value.
bool isCleared(const std::string& mapId, const std::string& areaId)
{
    return GlobalConfig::sharedObject()->clearFlg->has(mapId + "_" + areaId + "_clear");
}

// The first member of the main party, read with checks: 0 when the index or the party does not
// hold one.
int mainPartyLeader()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    // The sign is checked before the cast below, which would turn -1 into a huge index.
    if (!config->party || config->mainParty < 0) return 0;
    return records::intAt(records::arrayAt(config->party.get(), static_cast<size_t>(config->mainParty)), 0);
}

// The parent owns the sprite; the returned pointer is borrowed and ends with the parent's hold on
// it.
Sprite* frameOn(Node* parent, const std::string& name, Vec2 at, int z = 0, int tag = Node::kNoTag)
{
    Sprite* sprite = PageParts::frame(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z, tag);
    return sprite;
}

} // namespace

PageBattle* PageBattle::create(const std::string& mapId)
{
    // The id names a local file.
    if (mapId.empty() || !PageParts::isPlainName(mapId)) return nullptr;
    auto* page = makeAutoreleased<PageBattle>();
    // Set before build(), which makes the story file's name from it.
    page->mapId_ = mapId;
    page->build();
    return page;
}

void PageBattle::build()
{
    setCascadeOpacityEnabled(true);
    const Size window = Director::shared().winSize();
    setContentSize(window);
    // Loaded ahead of the map pieces that take their frames from it; onExit() removes these frames
    // again.
    SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas);
    if (Sprite* base = Sprite::create("story_base.png")) {
        base->setPosition({window.width / 2, window.height / 2});
        addChild(base, -2);
    }
    // loadStory() empties and fills this plane, so it has to exist first. The percentage and the
    // event header go on the page itself and don't scroll with it.
    plane_ = ScrollNode::create(window.width, window.height);
    addChild(plane_);
    loadStory("story_" + mapId_ + ".dat");
}

// An area the map doesn't know counts as not shown.
bool PageBattle::isShown(const std::string& areaId) const
{
    auto it = shown_.find(areaId);
    return it != shown_.end() && it->second;
}

Node* PageBattle::leader() const { return leader_; }

void PageBattle::reloadAlert()
{
    // The title scene downloads again only when the catalogue looks older than the server's.
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->catalogVersion = 0;
    config->saveObject();
    // The alert's callback holds the page, so it is still there when the button is pressed.
    RefPtr<PageBattle> self(this);
    GDTAlert::show(kReloadTitle, kReloadMessage, "", "ＯＫ", this, [self](Ref*) { self->errorRestart(); });
}

void PageBattle::loadStory(const std::string& fileName)
{
    // If loading fails below, the state stays kBuilding and mapData_ stays empty, so the map takes
    // no taps and onEnter() schedules no tutorial.
    state_ = kBuilding;
    plane_->removeAllChildren();
    areas_.clear();
    shown_.clear();
    // Emptying the plane let go of the leader and the lines, so the bare pointers to them are
    // cleared as well.
    leader_ = nullptr;
    lines_ = nullptr;
    segments_ = 0;
    mapData_.reset();

    const std::string path = GDTUtil::path(fileName);
    rapidjson::Document document;
    const bool present = !path.empty() && FileUtils::shared().isFileExist(path);
    if (!present || !TKSutil::parseJson(TKSutil::getFileText(path), document) || !document.IsObject()) {
        reloadAlert();
        return;
    }
    mapData_ = RefPtr<Dictionary>(TKSutil::json2dict(document));

    GlobalConfig* config = GlobalConfig::sharedObject();
    // The area last chosen on this map, or empty when none is remembered.
    chosenArea_ = config->lastAreaId ? config->lastAreaId->getString(mapId_) : std::string();
    const Size window = Director::shared().winSize();
    // Used for the leader and the scroll position when the chosen area is not among the open
    // blocks.
    Vec2 spot{200, 0};
    Size planeSize = window;
    int64_t cleared = 0, total = 0;
    for (const std::string& key : mapData_->keys()) {
        if (key == "eventData") continue;
        Dictionary* area = mapData_->getDictionary(key);
        if (!area) continue;
        RefPtr<StoryBlock> block(area ? StoryBlock::create(*area) : nullptr);
        if (!block || block->areaId.empty()) continue;
        ++total;
        // A block is open if it has no previous area or if at least one of them is cleared: with
        // two previous areas, clearing either is enough.
        bool open = block->previousAreaId.empty();
        for (const std::string& previous : block->previousAreaId) open = open || isCleared(mapId_, previous);
        // Closed blocks are recorded too, but not placed. They still count in total, so the
        // percentage refers to the whole map and not just to its open part.
        areas_[block->areaId] = block;
        shown_[block->areaId] = open;
        if (!open) continue;
        // With no remembered area, the first open block without a previous area becomes the
        // choice. This has to come before placeBlock(), which compares against chosenArea_ to set
        // spot.
        if (block->previousAreaId.empty() && chosenArea_.empty()) chosenArea_ = block->areaId;
        placeBlock(block.get(), planeSize, spot);
        if (isCleared(mapId_, block->areaId)) ++cleared;
        if (block->type == "battle") config->tutorial("firstBattleMap", false);
    }
    percent_ = QuestMapLayout::clearPercent(cleared, total);
    drawPercent();
    addLeader(spot);
    // The plane can be sized only after the loop, when each open block has had its chance to
    // enlarge it.
    plane_->setScrollSize(planeSize.width, planeSize.height);
    plane_->setPosition(QuestMapLayout::centredOn(spot, window));
    // Lines need the final positions of both ends, so they wait until the blocks are placed.
    drawLines();
    // Event data that is not an array names no event.
    if (mapData_->getArray("eventData")) buildEventHeader();
    state_ = kReady;
}

// planeSize and spot are carried from block to block: the first grows to take this block in, the
// second changes only if this is the chosen one.
void PageBattle::placeBlock(StoryBlock* block, Size& planeSize, Vec2& spot)
{
    const Vec2 at = QuestMapLayout::blockPosition(block->x, block->y);
    block->setPosition(at);
    if (Label* name = Label::create(block->areaId, kFont, 24)) {
        name->setPosition({65, 150});
        block->addChild(name, 2);
    }
    const auto& missions = block->missions();
    for (size_t i = 0; i < missions.size(); ++i) {
        // Both cleared states light the icon; a null entry shows as not cleared. The icons stand
        // 40 apart, at x 21, 61, 101.
        const bool done = missions[i] && missions[i]->state != Mission::kNotCleared;
        frameOn(block, done ? "story_mission_on.png" : "story_mission_off.png", {static_cast<float>(i) * 40 + 21, -20}, 2);
    }
    planeSize = QuestMapLayout::grownPlane(planeSize, block->x, block->y);
    if (block->areaId == chosenArea_) spot = at;
    plane_->addChild(block);
}

void PageBattle::drawPercent()
{
    // The old plate goes first, so drawing again replaces the number instead of stacking another
    // on top.
    if (percentBase_) percentBase_->removeFromParent();
    const Size window = Director::shared().winSize();
    percentBase_ = frameOn(this, "story_clearbase.png", {160, window.height - 65}, 5);
    TKSutil::addNumStr(percentBase_, percent_, "story_clear_%c.png", {245, 22}, 28, 1.0f, Node::kNoTag,
                       TKSutil::kAlignRight);
}

void PageBattle::addLeader(Vec2 spot)
{
    const int id = mainPartyLeader();
    // Without a valid leader leader_ stays null, and the map works without the figure.
    if (id <= 0) return;
    leader_ = Avator::loadFromId(id);
    if (!leader_) return;
    leader_->setupImage();
    // The negative x scale mirrors the picture.
    leader_->setScale(-0.27f, 0.27f);
    leader_->setPosition(spot);
    // Above the blocks at 0, which in turn lie above the lines at -1.
    plane_->addChild(leader_, 1);
}

void PageBattle::drawLines()
{
    lines_ = DrawNode::create();
    plane_->addChild(lines_, -1);
    segments_ = 0;
    for (const auto& [areaId, block] : areas_) {
        if (!isShown(areaId)) continue;
        for (const std::string& previous : block->previousAreaId) {
            auto it = areas_.find(previous);
            // A previous area may be absent from this map, closed or not yet cleared; a line is
            // drawn only when both ends are shown and the earlier one is cleared.
            if (it == areas_.end() || !isShown(previous) || !isCleared(mapId_, previous)) continue;
            for (const auto& [from, to] : QuestMapLayout::linkSegments(block->position(), it->second->position())) {
                lines_->drawLine(from, to, 5, Color4F{1, 1, 1, 1});
                ++segments_;
            }
        }
    }
}

void PageBattle::buildEventHeader()
{
    event_.reset(EventDat::create(mapData_->getArray("eventData")));
    SpriteFrameCache::shared().addSpriteFramesWithFile(kEventAtlas);
    const Size window = Director::shared().winSize();
    const bool raid = event_->type == "raid";
    // A raid puts the trap icon at 480 and moves the other two 140 to the right: the boss list
    // from 480 to 620, the points from 620 to 760.
    bossList_ = frameOn(this, "GDT_bosslist_min.png", {raid ? 620.0f : 480.0f, window.height - 35}, 5);
    Sprite* plate = frameOn(this, "GDT_eventpoint.png", {raid ? 760.0f : 620.0f, window.height - 30}, 5, kPointsTag);
    plate->setCascadeOpacityEnabled(true);
    if (raid) {
        trap_ = frameOn(this, "GDT_trap.png", {480, window.height - 30}, 5);
        // Has to run before timeUpdate(), which returns early until clock_ has been made here.
        trapNumUpdate();
        timeUpdate();
        // Tells onEnter() that the clock is already scheduled.
        clockRunning_ = true;
        schedule("timeUpdate", [this](float) { timeUpdate(); }, 1.0f);
    }
    updateEventData();
}

// Copies the points and the boss count of the event with the same id from GlobalConfig, then
// redraws what depends on them. Without a match the present values stay. It also sets the page
// back to kReady, even on a map with no event.
void PageBattle::updateEventData()
{
    state_ = kReady;
    if (!event_) return;
    for (const auto& current : GlobalConfig::sharedObject()->events) {
        if (!current || current->eventId != event_->eventId) continue;
        event_->points = current->points;
        event_->newBossCount = current->newBossCount;
    }
    if (Node* plate = childByTag(kPointsTag)) {
        plate->removeAllChildren();
        TKSutil::addNumStr(plate, event_->points, "point_%c.png", {118, 22}, 10, 1.0f, Node::kNoTag, TKSutil::kAlignRight);
    }
    // Removed on each call, so a glow doesn't pile up and disappears when no new boss is left.
    removeChildByTag(kGlowTag);
    if (event_->newBossCount >= 1 && bossList_) {
        Sprite* glow = frameOn(this, "GDT_bosslist_min_glow.png", bossList_->position(), 6, kGlowTag);
        glow->runAction(RepeatForever::create(Sequence::create({FadeTo::create(0.8f, 96), FadeTo::create(0.8f, 255)})));
    }
}

void PageBattle::trapNumUpdate()
{
    if (!trap_) return;
    // This also drops the old count, free mark and clock, so the three are made anew below. The
    // new clock is empty and the mark hidden until timeUpdate() runs, which is why callers run it
    // next.
    trap_->removeAllChildren();
    Item* item = GlobalConfig::sharedObject()->findItem(kTrapItem);
    // A missing item or a negative count shows as 0.
    const int count = item ? std::max(item->count, 0) : 0;
    trapCount_ = Node::create();
    trap_->addChild(trapCount_);
    TKSutil::addNumStr(trapCount_, count, "point_%c.png", {114, 42}, 11, 1.0f, Node::kNoTag, TKSutil::kAlignRight);
    trapFree_ = frameOn(trap_, "trap_nouse.png", {90, 18}, 1);
    trapFree_->setVisible(false);
    clock_ = Node::create();
    trap_->addChild(clock_, 1);
    if (count > 0) GlobalConfig::sharedObject()->tutorial("eventraid_trap", false);
}

void PageBattle::timeUpdate()
{
    if (!trap_ || !clock_) return;
    GlobalConfig* config = GlobalConfig::sharedObject();
    const int64_t remaining = QuestMapLayout::trapRemaining(config->lastUseTrap, config->now());
    clock_->removeAllChildren();
    const std::string text = QuestMapLayout::trapClockText(remaining);
    // An empty clock text means no trap time is left. touchesEnded() relies on this mark: it
    // offers a new trap only while the mark is visible.
    trapFree_->setVisible(text.empty());
    // One picture for each character, at most five; the character becomes part of the frame name,
    // so '3' gives "trap_time_3.png".
    for (size_t i = 0; i < text.size() && i < 5; ++i) {
        frameOn(clock_, std::string("trap_time_") + text[i] + ".png", {QuestMapLayout::kTrapClockX[i], QuestMapLayout::kTrapClockY});
    }
}

void PageBattle::onEnter()
{
    Node::onEnter();
    if (!registered_) {
        TouchDispatcher::shared().addStandardDelegate(this, 0);
        registered_ = true;
    }
    // touchMoved_ is 0 while a touch may still be a tap, 1 once it has moved too far and 2 when
    // none is being followed.
    touchMoved_ = 2;
    // The header normally starts the clock while the page is built; this restarts it if onExit()
    // has stopped it.
    if (trap_ && !clockRunning_) {
        clockRunning_ = true;
        schedule("timeUpdate", [this](float) { timeUpdate(); }, 1.0f);
    }
    // Scheduled once per page, and only if the map could be loaded.
    if (!tutorialShown_ && mapData_) {
        tutorialShown_ = true;
        // After the page switch's fade, like the other pages' first window.
        scheduleOnce("tutorial", [this](float) { showTutorial(); }, 0.5f);
    }
}

void PageBattle::showTutorial()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    const std::string key = QuestMapLayout::pageTutorial(config->ring, config->key, config->clearFlg->has("Bras_Bras_0012_clear"));
    if (key == "toWeapon") {
        // For this key the page switch is handed over as a callback to the tutorial; the other
        // keys need no follow-up.
        config->tutorial(key, [] { PageLinks::switchTo(kLotteryPage); }, false);
        return;
    }
    config->tutorial(key, false);
}

void PageBattle::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
        registered_ = false;
    }
    unschedule("timeUpdate");
    clockRunning_ = false;
    // A reply may still be awaited. The handler set by send() uses a bare pointer to the page, so
    // it must not be called after the page has left.
    NotificationCenter::shared().removeAllObservers(this);
    // The page's windows hold the page as their target: removing them breaks that circle.
    while (childByTag(kWindowTag)) removeChildByTag(kWindowTag);
    // The page is not shown again once it has left: a new one is made for the next visit.
    event_.reset();
    mapData_.reset();
    areas_.clear();
    shown_.clear();
    SpriteFrameCache::shared().removeSpriteFramesFromFile(kAtlas);
    Node::onExit();
}

void PageBattle::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    touchStart_ = touches.front()->location();
    touchMoved_ = 0;
}

void PageBattle::touchesMoved(const TouchSet& touches)
{
    // Once the touch counts as moved it stays so, and going back to the start doesn't make it a
    // tap again.
    if (touches.empty() || touchMoved_ != 0) return;
    if (std::fabs(touches.front()->location().y - touchStart_.y) > kTouchSlop) touchMoved_ = 1;
}

void PageBattle::touchesEnded(const TouchSet& touches)
{
    const int moved = touchMoved_;
    // Reset before the checks, so that an end without a new beginning can't pass as a tap.
    touchMoved_ = 2;
    if (touches.empty() || moved != 0 || state_ != kReady) return;
    // A window of this page (or any dialog) is answering this touch.
    if (GDTAlert::isDisplayed()) return;
    const Touch& touch = *touches.front();
    SoundManager* sound = SoundManager::sharedObject();
    // The header lies above the map, so its icons are asked before the blocks that may have
    // scrolled beneath them.
    if (bossList_ && nodeContainsTouch(*bossList_, touch)) {
        // The boss lists come with the raid pages; until then the icon only answers with its sound.
        sound->playSE(SoundManager::kSelect);
        return;
    }
    if (trap_ && nodeContainsTouch(*trap_, touch)) {
        Item* item = GlobalConfig::sharedObject()->findItem(kTrapItem);
        // Asks only if a trap is left and none is running. The touch ends here either way and
        // doesn't reach a block below.
        if (item && item->count > 0 && trapFree_ && trapFree_->isVisible()) {
            // Keeps the page alive while the question is open.
            RefPtr<PageBattle> self(this);
            GDTAlert::show("確認", kTrapQuestion, this, [self](Ref* result) {
                auto* chosen = dynamic_cast<Integer*>(result);
                // Only the answer 1 sends the request; any other closes the question without
                // effect.
                if (!chosen || chosen->value() != 1) return;
                RefPtr<Dictionary> request(Dictionary::create());
                request->setString("mode", "useTrap");
                self->send(request.get(), &PageBattle::useTrapDone);
            });
        }
        return;
    }
    for (const auto& [areaId, block] : areas_) {
        if (!isShown(areaId) || !nodeContainsTouch(*block, touch)) continue;
        sound->playSE(SoundManager::kSelect);
        blockTapped(block.get());
        return;
    }
}

// A locked block leads to the unlock window and is not remembered as chosen. An open one is saved
// as the choice first; then a battle block shows its missions, while another is reported to the
// server before its story starts.
void PageBattle::blockTapped(StoryBlock* block)
{
    const Size window = Director::shared().winSize();
    if (block->isLocked()) {
        UnlockWindow* unlock = UnlockWindow::create(this, [this](Ref* result) { unlockAnswer(result); }, block->areaId,
                                                    block->unlockList());
        if (!unlock) return;
        unlock->setPosition({window.width / 2, window.height / 2});
        addChild(unlock, kWindowZ, kWindowTag);
        // Taps on the map are ignored until unlockAnswer() sets kReady again.
        state_ = kBuilding;
        return;
    }
    GlobalConfig* config = GlobalConfig::sharedObject();
    chosenArea_ = block->areaId;
    if (leader_) {
        // Ends a walk to an earlier block, so that two moves don't pull at the figure together.
        leader_->stopAllActions();
        leader_->runAction(MoveTo::create(0.3f, block->position()));
    }
    config->lastAreaId->setString(mapId_, block->areaId);
    // A copy, because the page clears its own blocks in onExit(). memberSelectEnd() and
    // startBattle() read the block from here.
    config->storyBlock = RefPtr<Ref>(block->clone());
    config->storyMapId = mapId_;
    config->saveObject();
    if (block->battle) {
        MissionWindow* missions = MissionWindow::create(this, [this](Ref* result) { missionSelected(result); },
                                                        block->difficult, block->missions(), false);
        if (!missions) return;
        // The window slides 20 to the right as it opens, so starting 20 to the left brings it to
        // the centre.
        missions->setPosition({window.width / 2 - 20, window.height / 2});
        addChild(missions, kWindowZ, kWindowTag);
        state_ = kBuilding;
        config->tutorial("mission", false);
        return;
    }
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "noBattleBlockRead");
    request->setString("areaId", block->areaId);
    send(request.get(), &PageBattle::noBattleBlockReadDone);
}

void PageBattle::unlockAnswer(Ref* result)
{
    // Ready comes first, because send() below sets kBuilding again and that must be the state that
    // lasts.
    state_ = kReady;
    auto* area = dynamic_cast<String*>(result);
    // Anything but a non-empty String, which names the area to unlock, counts as no.
    if (!area || area->value().empty()) return;
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "unlockStory");
    request->setString("areaId", area->value());
    send(request.get(), &PageBattle::unlockStoryDone);
}

void PageBattle::missionSelected(Ref* result)
{
    // Set before loadParty(), which blocks the map again for the member window. The other way
    // round, taps would get through behind that window.
    state_ = kReady;
    auto* chosen = dynamic_cast<Integer*>(result);
    if (chosen && chosen->value() == 1) loadParty();
}

void PageBattle::loadParty()
{
    MemberSelect::Handlers handlers;
    handlers.answer = [this](bool cancelled) { memberSelectEnd(cancelled); };
    handlers.openFormation = [] { PageLinks::switchTo(1100); };
    MemberSelect* select = MemberSelect::create(std::move(handlers));
    if (event_) select->setupSpecialPoint(event_->specialPoint);
    state_ = kBuilding;
    // The mission window is still a child with the same tag at this moment, since it removes
    // itself only after its action. This is why onExit() removes by tag in a loop.
    addChild(select, kWindowZ, kWindowTag);
}

void PageBattle::memberSelectEnd(bool cancelled)
{
    state_ = kReady;
    if (cancelled) return;
    auto* block = dynamic_cast<StoryBlock*>(GlobalConfig::sharedObject()->storyBlock.get());
    // A block with an event id plays its story first; without one the battle starts at once.
    if (block && !block->eventId.empty()) {
        // The story scene starts the battle when the story ends.
        startScript();
        return;
    }
    startBattle();
}

void PageBattle::startBattle()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    auto* block = dynamic_cast<StoryBlock*>(config->storyBlock.get());
    RefPtr<Dictionary> params(Dictionary::create());
    params->setInt("partyIdx", static_cast<int>(config->partyIdx));
    // With no stored block the area is sent as an empty string.
    params->setString("areaId", block ? block->areaId : std::string());
    if (Scene* battle = SceneRoutes::makeScene(SceneRoutes::kBattle, params.get()))
        Director::shared().replaceScene(TransitionCrossFade::create(0.5f, battle));
}

void PageBattle::startScript()
{
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("key", "GDT_script");
    if (Scene* story = SceneRoutes::makeScene(SceneRoutes::kStoryScene, params.get()))
        Director::shared().replaceScene(TransitionFadeDown::create(0.5f, story));
}

// Sends one request for the current user and passes the reply to the given method if it succeeded.
// The map takes no taps in between. A failed reply shows its message, and closing that leads to
// errorRestart().
void PageBattle::send(Dictionary* request, void (PageBattle::*onSuccess)(const rapidjson::Value&))
{
    request->setString("userId", GlobalConfig::sharedObject()->userId);
    state_ = kBuilding;
    // The observer is added before the request goes out, so that the reply can't arrive unheard.
    NotificationCenter::shared().addObserver(
        this,
        [this, onSuccess](Ref* notification) {
            // Removed first, so one reply is handled once and the success method is free to send
            // again with a new observer.
            NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
            ApiReply reply = ApiReply::read(notification);
            state_ = kReady;
            if (!reply.ok()) {
                RefPtr<PageBattle> self(this);
                GDTAlert::show("エラー", reply.message, "", "ＯＫ", this, [self](Ref*) { self->errorRestart(); });
                return;
            }
            // User info is updated before the success method runs; useTrapDone() reads the trap
            // count and time from GlobalConfig, not from the reply.
            GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
            (this->*onSuccess)(reply.doc);
        },
        GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, request);
}

// The message is optional. If there is one, the story waits until the player closes it; otherwise
// it starts right away.
void PageBattle::noBattleBlockReadDone(const rapidjson::Value& reply)
{
    auto message = reply.FindMember("message");
    if (message != reply.MemberEnd() && message->value.IsString()) {
        RefPtr<PageBattle> self(this);
        GDTAlert::show("", message->value.GetString(), "", "ＯＫ", this, [self](Ref*) { self->startScript(); });
        return;
    }
    startScript();
}

void PageBattle::unlockStoryDone(const rapidjson::Value& reply)
{
    auto area = reply.FindMember("areaId");
    if (area == reply.MemberEnd() || !area->value.IsString()) return;
    // A reply naming no block of this map changes nothing.
    auto it = areas_.find(area->value.GetString());
    // The block is only unlocked, not entered; the player taps it again to go on.
    if (it != areas_.end()) it->second->unlock();
}

void PageBattle::useTrapDone(const rapidjson::Value&)
{
    // The order matters: the first call makes an empty clock, the second fills it.
    trapNumUpdate();
    timeUpdate();
}

void PageBattle::errorRestart() { ErrorRestart::run(); }

#pragma once

#include "engine/Dictionary.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"
#include "engine/Touch.h"

#include <map>
#include <string>

#include <rapidjson/document.h>

namespace engine {
class DrawNode;
class Renderer;
class Label;
class Sprite;
}
class Avator;
class EventDat;
class ScrollNode;
class StoryBlock;

// The quest map of one story line or event (page 700, made with the map id): its areas on a
// scrollable plane, the links between cleared areas, the clear percentage and the party leader
// on the last area chosen; for an event map the header with points, boss list and traps. A tap
// on an area unlocks it, plays its story or leads through the missions and the party choice
// into the battle.
class PageBattle : public engine::Node, public engine::StandardTouchDelegate {
public:
    static constexpr const char* kAtlas = "story_images.plist";
    static constexpr const char* kEventAtlas = "event_images.plist";
    static constexpr const char* kTrapItem = "item_event_trap";
    static constexpr const char* kReloadTitle = "確認";
    static constexpr const char* kReloadMessage = "更新されたデータがあります\n新しいデータをダウンロードをします";
    static constexpr const char* kTrapQuestion = "罠を使用します、よろしいですか？";
    static constexpr float kTouchSlop = 5;
    static constexpr int kPointsTag = 1100;
    static constexpr int kGlowTag = 1000;
    // The unlock, mission and member windows the page opens.
    static constexpr int kWindowTag = 1200;
    enum State { kBuilding = 0, kReady = 1, kBossList = 2 };
    // The boss lists of raid and ranking events, main-layer pages that come back to this map.
    static constexpr int kBossListPage = 1910;
    static constexpr int kTogetherBossPage = 1920;

    // None without a map id.
    static PageBattle* create(const std::string& mapId);

    void loadStory(const std::string& fileName);
    void loadParty();
    void memberSelectEnd(bool cancelled);
    void startScript();
    void updateEventData();
    void trapNumUpdate();
    void timeUpdate();

    const std::string& mapId() const { return mapId_; }
    const std::string& chosenArea() const { return chosenArea_; }
    // Every block built from the map, shown or not.
    const std::map<std::string, engine::RefPtr<StoryBlock>>& areas() const { return areas_; }
    bool isShown(const std::string& areaId) const;
    int clearPercent() const { return percent_; }
    int state() const { return state_; }
    ScrollNode* plane() const { return plane_; }
    engine::Node* leader() const;
    // The link lines: one draw node per linked area under this node.
    engine::Node* lines() const { return lines_; }
    size_t lineSegments() const { return segments_; }
    engine::Sprite* bossListIcon() const { return bossList_; }
    engine::Sprite* trapIcon() const { return trap_; }
    engine::Sprite* trapFreeSign() const { return trapFree_; }
    engine::Node* trapClock() const { return clock_; }
    EventDat* event() const { return event_.get(); }

    void onEnter() override;
    void onExit() override;
    void visit(engine::Renderer& renderer, const engine::Transform& parentWorld) override;
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    std::string kindName() const override { return "PageBattle"; }

    PageBattle() = default;

private:
    void build();
    void reloadAlert();
    void placeBlock(StoryBlock* block, engine::Size& planeSize, engine::Vec2& spot);
    void drawPercent();
    void drawLines();
    // Hides what lies outside the window this frame, so a long map draws only its visible part.
    void cullOutside(const engine::Transform& parentWorld);
    void addLeader(engine::Vec2 spot);
    void buildEventHeader();
    void showTutorial();
    void blockTapped(StoryBlock* block);
    void openBossList();
    void unlockAnswer(engine::Ref* result);
    void missionSelected(engine::Ref* result);
    void send(engine::Dictionary* request, void (PageBattle::*onSuccess)(const rapidjson::Value&));
    void noBattleBlockReadDone(const rapidjson::Value& reply);
    void unlockStoryDone(const rapidjson::Value& reply);
    void useTrapDone(const rapidjson::Value& reply);
    void errorRestart();
    void startBattle();

    std::string mapId_;
    std::string chosenArea_;
    std::map<std::string, engine::RefPtr<StoryBlock>> areas_;
    std::map<std::string, bool> shown_;
    engine::RefPtr<engine::Dictionary> mapData_;
    engine::RefPtr<EventDat> event_;
    ScrollNode* plane_ = nullptr;
    engine::Node* lines_ = nullptr;
    size_t segments_ = 0;
    Avator* leader_ = nullptr;
    engine::Sprite* percentBase_ = nullptr;
    engine::Sprite* bossList_ = nullptr;
    engine::Sprite* trap_ = nullptr;
    engine::Sprite* trapFree_ = nullptr;
    engine::Node* clock_ = nullptr;
    engine::Node* trapCount_ = nullptr;
    int percent_ = 0;
    int state_ = kBuilding;
    int touchMoved_ = 2;
    engine::Vec2 touchStart_;
    bool registered_ = false;
    bool tutorialShown_ = false;
    bool clockRunning_ = false;
};

/*
 * Turns the clear flags into a column of story buttons, and a tap on one of them into a change to
 * the quest map page. The key list is taken once while the page is built, and a key's index gives
 * both its button's row and its tag, so drawing and hit testing agree. Touches are registered once
 * the page change has completed and are given up again when the page leaves.
 */
#include "script/PageStory.h"

#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "main/MainLayer.h"
#include "records/ArrayRead.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

namespace {

// Each story line after the first opens when its area of the first map is cleared.
struct StoryLine {
    const char* key;
    const char* clearFlag;
};
// Table order is the order on the page. A null flag marks a line that needs no clearing, so the
// key list is never empty.
constexpr StoryLine kLines[] = {
    {"Bras", nullptr},
    {"Vessik", "Bras_Bras_0024_clear"},
    {"Odry", "Bras_Bras_0026_clear"},
    {"Pellunor", "Bras_Bras_0059_clear"},
    {"Tarquel", "Bras_Bras_0066_clear"},
};

} // namespace

PageStory* PageStory::create()
{
    auto* page = makeAutoreleased<PageStory>();
    page->build();
    return page;
}

// Each line is tested on its own, so gaps close up: with only "Bras_Bras_0026_clear" set the
// result is "Bras", "Odry", and "Odry" takes index 1.
std::vector<std::string> PageStory::characterKeys()
{
    const Dictionary& flags = *GlobalConfig::sharedObject()->clearFlg;
    std::vector<std::string> keys;
    for (const StoryLine& line : kLines)
        if (!line.clearFlag || flags.has(line.clearFlag)) keys.emplace_back(line.key);
    return keys;
}

int PageStory::mainPartyLeader()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    // The sign test has to come before the cast below, which would turn -1 into a huge index.
    if (!config->party || config->mainParty < 0) return 0;
    return records::intAt(records::arrayAt(config->party.get(), static_cast<size_t>(config->mainParty)), 0);
}

void PageStory::build()
{
    Size window = Director::shared().winSize();
    if (Sprite* base = Sprite::create(kBackground)) {
        base->setPosition({window.width / 2, window.height / 2});
        addChild(base);
    }
    SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas);
    keys_ = characterKeys();
    for (size_t c = 0; c < keys_.size(); ++c) {
        Sprite* button = Sprite::createWithSpriteFrameName("story_" + keys_[c] + ".png");
        // A missing picture costs only its own button. The index still advances, so its row stays
        // empty and the later tags still match their keys.
        if (!button) continue;
        // Rows start 110 below the top and lie 95 apart, so index 2 sits at height - 300.
        button->setPosition({window.width / 2, window.height - 110 - 95 * static_cast<float>(c)});
        addChild(button, 0, kButtonTag + static_cast<int>(c));
    }
}

void PageStory::pageChangeComplete()
{
    // The flag keeps a repeated call from registering the page twice, and tells onExit whether
    // there is anything to remove.
    if (!registered_) {
        TouchDispatcher::shared().addStandardDelegate(this, 0);
        registered_ = true;
    }
    if (mainPartyLeader() > 0) {
        GlobalConfig::sharedObject()->tutorial(kTutorial, false);
        return;
    }
    GDTAlert::show(kLeaderTitle, kLeaderMessage, "", "OK", this, [](Ref*) {
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageFormation);
    });
}

void PageStory::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<StandardTouchDelegate*>(this));
        registered_ = false;
    }
    GDTPageBase::onExit();
}

void PageStory::touchesBegan(const TouchSet& touches)
{
    if (touches.empty()) return;
    // Only the first touch of the set counts, and the return after a hit lets it open one page at
    // most.
    const Touch& touch = *touches.front();
    for (size_t c = 0; c < keys_.size(); ++c) {
        Node* button = childByTag(kButtonTag + static_cast<int>(c));
        if (!button || !nodeContainsTouch(*button, touch)) continue;
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        RefPtr<Dictionary> params(Dictionary::create());
        params->setString("target", keys_[c]);
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageQuestMap, params.get());
        return;
    }
}

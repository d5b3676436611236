/*
 * Opens a window over the running scene that leafs through tutorial pictures and runs an optional
 * action when it closes. A key is turned into file names by a table, present() builds the window
 * and blocks touches, and onEnter() lets it grow; opened() then registers for touches and lifts
 * the block. Closing goes the other way: close() blocks again and shrinks the window, and finish()
 * lifts the block, runs the action and removes the window. Each block taken must be released, also
 * when the window leaves in the middle of an animation.
 */
#include "main/TutorialWindow.h"

#include "sound/SoundManager.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TouchArea.h"
#include "engine/actions/Actions.h"
#include "records/GDTUtil.h"

#include <cstdio>
#include <utility>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
constexpr float kGrowSeconds = 0.2f;
// Without its picture the window keeps the size the page layout is made for.
constexpr Size kFallbackWindowSize{880, 580};

// "tutorial_<stem>_<first>.png" to "..._<last>.png"; first 0 means the single file "tutorial_<stem>.png".
struct PageRange {
    // Need not equal the key: "eventranking_help" shows the "eventraid_help" pictures.
    const char* stem;
    int first;
    int last;
};

struct KeyPages {
    const char* key;
    // Shown one after the other as a single run of pages. "eventranking_help_matome" gives three:
    // eventraid_help 1 and 2, then the single eventraid_friendhelp picture.
    std::vector<PageRange> ranges;
};

const std::vector<KeyPages>& keyTable()
{
    // Ranges may share pictures: "albumHelp" shows album pages 1 to 3, "albumManual" the first two
    // and "albumDetail" only the third.
    static const std::vector<KeyPages> table = {
        {"start", {{"start", 1, 2}}},
        {"firstPresentGet", {{"firstPresentGet", 1, 1}}},
        {"firstGacha", {{"firstGacha", 1, 3}}},
        {"gachaGet", {{"gachaGet", 1, 1}}},
        {"partyFormation", {{"partyFormation", 1, 2}}},
        {"partyFavo", {{"partyFavo", 1, 3}}},
        {"partySelected", {{"partySelected", 1, 1}}},
        {"storySelect", {{"storySelect", 1, 1}}},
        {"firstStory", {{"firstStory", 1, 1}}},
        {"firstBattleMap", {{"firstBattleMap", 1, 1}}},
        {"storyLock", {{"storyLock", 1, 2}}},
        {"mission", {{"mission", 1, 1}}},
        {"battleParty", {{"battleParty", 0, 0}}},
        {"battleHelp", {{"battleHelp", 0, 0}}},
        {"firstBattle", {{"firstBattle", 1, 3}}},
        {"skillMax", {{"skillMax", 1, 1}}},
        {"ringGet", {{"ringGet", 1, 1}}},
        {"ringTraining", {{"ringTraining", 1, 1}}},
        {"firstTraining", {{"firstTraining", 1, 1}}},
        {"trainingAwake", {{"trainingAwake", 1, 4}}},
        {"overlimit", {{"overlimit", 1, 3}}},
        {"toWeapon", {{"toWeapon", 1, 2}}},
        {"weaponGacha", {{"weaponGacha", 1, 1}}},
        {"weaponEquipment", {{"weaponEquipment", 1, 1}}},
        {"firstWeapon", {{"firstWeapon", 1, 2}}},
        {"weaponAwake", {{"weaponAwake", 1, 3}}},
        {"organization", {{"organization", 1, 2}}},
        {"accessoryGet", {{"accessoryGet", 1, 3}}},
        {"accessoryEquipment", {{"accessoryEquipment", 0, 0}}},
        {"skinGet", {{"skinGet", 1, 3}}},
        {"skinEquipment", {{"skinEquipment", 0, 0}}},
        {"eventraid", {{"eventraid", 1, 1}}},
        {"eventraid_boss", {{"eventraid_boss", 1, 3}}},
        {"eventraid_point", {{"eventraid_point", 1, 4}}},
        {"eventraid_coin", {{"eventraid_coin", 1, 4}}},
        {"eventranking_help", {{"eventraid_help", 1, 2}}},
        {"eventranking_friendhelp", {{"eventraid_friendhelp", 0, 0}}},
        {"eventranking_help_matome", {{"eventraid_help", 1, 2}, {"eventraid_friendhelp", 0, 0}}},
        {"eventraid_trap", {{"eventraid_trap", 0, 0}}},
        {"eventranking", {{"eventranking", 1, 2}}},
        {"albumManual", {{"album", 1, 2}}},
        {"albumDetail", {{"album", 3, 3}}},
        {"albumHelp", {{"album", 1, 3}}},
        {"eventranking_boss", {{"eventranking_boss", 1, 3}}},
        {"eventranking_point", {{"eventranking_point", 1, 4}}},
        {"eventranking_coin", {{"eventranking_coin", 1, 4}}},
        {"staminaItem", {{"eventranking_stamina", 1, 2}}},
    };
    return table;
}

// The picture from the application's files, else from the downloaded set.
std::string pagePath(const std::string& file)
{
    std::string path = FileUtils::shared().fullPathForFilename(file);
    return path.empty() ? GDTUtil::path(file) : path;
}

Sprite* frameSprite(const std::string& name)
{
    // A loaded sprite frame wins over a file of the same name. The result may be none, which
    // build() checks before it places an arrow.
    Sprite* sprite = Sprite::createWithSpriteFrameName(name);
    return sprite ? sprite : Sprite::create(name);
}

} // namespace

// Expands the key's ranges in table order: "firstGacha" with 1 to 3 gives
// "tutorial_firstGacha_1.png" to "tutorial_firstGacha_3.png". An unknown key gives an empty list,
// which present() treats as nothing to show.
std::vector<std::string> TutorialWindow::pagesForKey(const std::string& key)
{
    std::vector<std::string> files;
    for (const KeyPages& entry : keyTable()) {
        if (key != entry.key) continue;
        for (const PageRange& range : entry.ranges) {
            const std::string stem = std::string("tutorial_") + range.stem;
            if (range.first == 0) files.push_back(stem + ".png");
            // The test for first > 0 keeps a 0, 0 range out of the loop; without it the single
            // file would be followed by a second name ending in "_0.png".
            for (int i = range.first; range.first > 0 && i <= range.last; ++i)
                files.push_back(stem + "_" + std::to_string(i) + ".png");
        }
        break;
    }
    return files;
}

TutorialWindow* TutorialWindow::show(const std::string& key, std::function<void()> onClose)
{
    return present(key, pagesForKey(key), std::move(onClose));
}

TutorialWindow* TutorialWindow::showWithFiles(const std::string& key, const std::vector<std::string>& files)
{
    return present(key, files, nullptr);
}

TutorialWindow* TutorialWindow::present(const std::string& key, std::vector<std::string> files,
                                        std::function<void()> onClose)
{
    Scene* scene = Director::shared().runningScene();
    // An empty list must stop here, since showPage(0) reads the first file unchecked.
    if (files.empty() || !scene) {
        // Nothing to show: the action runs at once, so a caller chaining windows goes on.
        if (onClose) onClose();
        return nullptr;
    }
    auto* window = new TutorialWindow();
    window->autorelease();
    // The files must be set before build(), which decides by their number whether arrows and a
    // counter are needed, and build() must run before showPage(), which works on window_.
    window->key_ = key;
    window->files_ = std::move(files);
    window->onClose_ = std::move(onClose);
    window->build();
    window->showPage(0);
    // Touches stay off until the window has grown.
    window->touchBlock_ = TouchDispatcher::shared().block();
    scene->addChild(window, kZOrder);
    return window;
}

void TutorialWindow::build()
{
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);

    window_ = Sprite::create("window_base.png");
    if (!window_) {
        window_ = Sprite::create();
        window_->setContentSize(kFallbackWindowSize);
    }
    window_->setPosition({screen.width / 2, screen.height / 2});
    // Starts invisible at scale 0; onEnter() grows it to 1. The children are placed in the
    // window's own unscaled coordinates.
    window_->setScale(0);
    addChild(window_);
    const float W = window_->contentSize().width;

    Sprite* close = Sprite::create("alert_button.png");
    if (!close) {
        close = Sprite::create();
        close->setContentSize({220, 70});
    }
    // Five to the right of the middle: with the fallback width of 880 this is x = 445.
    close->setPosition({5 + W / 2, 57});
    window_->addChild(close, 0, kCloseTag);
    if (Label* caption = Label::create("閉じる", kFont, 20)) {
        caption->setColor(Color3B::white());
        caption->enableOutline(Color3B::white(), 1);
        // Centred on the button: (56, 29) is the centre of a 112 × 58 button, and the sample's is wider.
        caption->setPosition({close->contentSize().width / 2, close->contentSize().height / 2});
        close->addChild(caption);
    }

    // A single page gets neither arrows nor counter. touchBegan() and showPage() look these up by
    // tag and accept that they are missing.
    if (files_.size() > 1) {
        const std::pair<const char*, Vec2> arrows[] = {{"arrow_previous.png", {60, 50}}, {"arrow_next.png", {816, 50}}};
        for (int tag : {kPreviousTag, kNextTag}) {
            // The tags double as indexes into the array, so kPreviousTag must be 0 and kNextTag 1.
            Sprite* arrow = frameSprite(arrows[tag].first);
            if (!arrow) continue;
            arrow->setPosition(arrows[tag].second);
            arrow->runAction(RepeatForever::create(Sequence::create({FadeTo::create(1.5f, 1), FadeTo::create(1.5f, 255)})));
            window_->addChild(arrow, 10, tag);
        }
        if (Label* counter = Label::create("", kFont, 40, {200, 60}, TextHAlignment::Right, TextVAlignment::Top)) {
            counter->setColor(Color3B::white());
            counter->setPosition({750, 520});
            window_->addChild(counter, 0, kCounterTag);
        }
    }
}

// The index must lie within files_: present() passes 0 for a list that is not empty, and
// touchBegan() checks both ends before it turns a page.
void TutorialWindow::showPage(int index)
{
    page_ = index;
    // The old picture goes first, since the new one takes the same tag. If the new picture cannot
    // be found or loaded, the window stays without one but the counter still moves on.
    window_->removeChildByTag(kPageTag);
    const std::string path = pagePath(files_[index]);
    if (!path.empty()) {
        if (Sprite* picture = Sprite::create(path)) {
            const Size size = window_->contentSize();
            picture->setPosition({size.width / 2, size.height / 2});
            window_->addChild(picture, 0, kPageTag);
        }
    }
    if (auto* counter = dynamic_cast<Label*>(window_->childByTag(kCounterTag))) {
        char text[32];
        // Counts from 1 for the player: index 1 of three files reads "2/3".
        std::snprintf(text, sizeof text, "%i/%i", index + 1, pageCount());
        counter->setString(text);
    }
}

void TutorialWindow::onEnter()
{
    Node::onEnter();
    window_->runAction(Sequence::create({ScaleTo::create(kGrowSeconds, 1), CallFunc::create([this] { opened(); })}));
}

void TutorialWindow::opened()
{
    // Registered before the block is released, so that there is no gap in which a touch could pass
    // the window.
    TouchDispatcher::shared().addTargetedDelegate(this, TouchDispatcher::kMinPriority, true);
    registered_ = true;
    touchBlock_.release();
}

void TutorialWindow::onExit()
{
    // The window may leave before opened() has run, and then there is no delegate to remove.
    if (registered_) TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    registered_ = false;
    // Covers a window removed while it grows or shrinks; otherwise its block would outlast it.
    // After a normal close finish() has already released it.
    touchBlock_.release();
    Node::onExit();
}

bool TutorialWindow::touchBegan(Touch* touch)
{
    // During the shrinking touches are taken without effect, so close() cannot run a second time
    // and start another finish().
    if (closing_) return true;
    auto touched = [&](int tag) {
        Node* node = window_->childByTag(tag);
        return node && nodeContainsTouch(*node, *touch);
    };
    // Paging stops at both ends and does not wrap: with three files, previous does nothing at
    // page_ 0 and next does nothing at page_ 2.
    if (touched(kPreviousTag) && page_ >= 1) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        showPage(page_ - 1);
    } else if (touched(kNextTag) && page_ < pageCount() - 1) {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        showPage(page_ + 1);
    } else if (touched(kCloseTag)) {
        close();
    }
    return true;
}

void TutorialWindow::close()
{
    closing_ = true;
    // Holds back touches for the whole scene while the window shrinks; finish() releases the
    // block.
    touchBlock_ = TouchDispatcher::shared().block();
    window_->runAction(Sequence::create({ScaleTo::create(kGrowSeconds, 0), CallFunc::create([this] { finish(); })}));
}

void TutorialWindow::finish()
{
    // Keeps the window alive to the end of this method, even if the action or the removal drops
    // the last other reference.
    RefPtr<TutorialWindow> keep(this);
    touchBlock_.release();
    // The action runs before the window leaves; a next window it opens lands above this one.
    std::function<void()> onClose = std::move(onClose_);
    // Empty for windows from showWithFiles(), which have no action. The block is already lifted
    // here, so a window opened by the action starts with only its own.
    if (onClose) onClose();
    removeFromParent(true);
}

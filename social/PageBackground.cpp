/*
 * Offers the home backgrounds as a grid of thumbnails and stores the chosen one, along with a
 * switch for the character, in GlobalConfig. Entering the page posts a request for the list;
 * state_ stays 0, and taps are ignored, until the reply has filled entries_. The children of list_
 * are created in the order of entries_, so cell i stands for entry i. Both the marking of the
 * choice and the tap code rely on this pairing. Every accepted change is saved at once.
 */
#include "social/PageBackground.h"

#include "engine/Array.h"
#include "engine/ClippingNode.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/MoveActions.h"
#include "engine/actions/SequenceActions.h"
#include "net/ApiReply.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <cmath>

using namespace engine;

namespace {
constexpr int kPageHome = 500;
} // namespace

PageBackground* PageBackground::create()
{
    auto* page = new PageBackground();
    page->autorelease();
    page->build();
    return page;
}

void PageBackground::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("option_images.plist");
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "select_base.jpg");
    Sprite* title = PageParts::addFrame(this, "background_title.png", {396, 536});
    // The title has to start transparent for the fade to be seen. It moves 30 to the right during
    // the same 0.3 seconds.
    title->setOpacity(0);
    title->runAction(Spawn::create({MoveTo::create(0.3f, {426, 536}), FadeIn::create(0.3f)}));
    holder_ = Node::create();
    holder_->setCascadeOpacityEnabled(true);
    addChild(holder_);
    // The list is as high as the screen, so cells scrolled upwards are cut off at 490, before they
    // reach the title centred at 536.
    auto* clip = ClippingNode::create(Rect{0, 0, screen.width, 490});
    clip->setCascadeOpacityEnabled(true);
    holder_->addChild(clip);
    list_ = ScrollNode::createWithPriority(screen.width, screen.height, -11001, 1);
    list_->setCascadeOpacityEnabled(true);
    clip->addChild(list_);
    home_ = PageParts::addFrame(this, "GDT_select_home.png", {screen.width - 64, 510});
    switch_ = PageParts::addFrame(holder_, "background_avator.png", {640, 600});
    tintSwitch();
    state_ = 0;
}

void PageBackground::tintSwitch()
{
    // White leaves the picture's colours as they are, while 128 halves each channel and makes the
    // switch look off.
    const bool shown = GlobalConfig::sharedObject()->backgroundAvator;
    switch_->setColor(shown ? Color3B{255, 255, 255} : Color3B{128, 128, 128});
}

void PageBackground::onEnter()
{
    ListPage::onEnter();
    if (state_ != 0) return;
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "backgroundList");
    postCommand(this, command.get(), [this](ApiReply& reply) { listResult(reply); });
}

void PageBackground::listResult(ApiReply& reply)
{
    if (!reply.ok()) {
        // state_ stays 0 and takeTouches is not reached, so the page offers nothing to tap after a
        // failure.
        ErrorRestart::showError(reply.message);
        return;
    }
    entries_.clear();
    // The built-in background is put first by hand, so there is a choice even if the reply has no
    // "background" array. Its image key is also the default in markSelection, which marks this
    // cell for a player who has not chosen yet.
    RefPtr<Item> builtIn(makeAutoreleased<Item>());
    builtIn->keyText = kBuiltInName;
    builtIn->imageKey = kBuiltInImage;
    builtIn->thirdText = "background";
    entries_.push_back(builtIn);
    auto list = reply.doc.FindMember("background");
    if (list != reply.doc.MemberEnd() && list->value.IsArray()) {
        RefPtr<Array> entries(TKSutil::json2array(list->value));
        for (const auto& entry : *entries) entries_.emplace_back(Item::load(dynamic_cast<Array*>(entry.get())));
    }
    state_ = 1;
    // Touches were turned off for the entry in the constructor; the page begins to react here,
    // when there is a list to choose from.
    takeTouches();
    drawList();
}

void PageBackground::drawList()
{
    const Size screen = Director::shared().visibleSize();
    list_->removeAllChildren();
    // The division is done in floats so that a part-filled row counts as a whole one. Seven
    // entries give 3 rows and a scroll height of 260 + 720 - 60 = 920.
    const float rows = std::ceil(static_cast<float>(entries_.size()) / 3);
    list_->setScrollSize(screen.width, 260 + 240 * rows - 60);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Item& entry = *entries_[i];
        // The column is i % 3 and the row i / 3, divided as integers before the cast. Entry 4
        // lands in column 1 of row 1, at x 435 and 500 below the top.
        Sprite* cell = PageParts::addFrame(list_, "background_frame.png",
                                           {150 + 285.0f * static_cast<float>(i % 3), screen.height - 260 - 240.0f * static_cast<float>(i / 3)},
                                           static_cast<int>(i));
        cell->setCascadeOpacityEnabled(true);
        // A key that is not a plain name would reach outside the picture folders: no thumbnail.
        const std::string thumbnail = entry.imageKey + "_thumbnail.png";
        Sprite* picture = PageParts::isPlainName(entry.imageKey) ? PageParts::picture(thumbnail) : nullptr;
        if (picture) {
            picture->setPosition({133, 130});
            cell->addChild(picture);
        }
        // Each cell gets its own selection frame, above the picture and below the name.
        // markSelection finds it by its tag and decides whether it shows, so it has to run after
        // the cells are made.
        PageParts::addFrame(cell, "background_frame_selected.png", {130.5f, 115.5f}, kSelectedTag, 1);
        if (Label* name = PageParts::label(entry.keyText, 22, {280, 40}, TextHAlignment::Center)) {
            name->setPosition({137, 16});
            cell->addChild(name, 2);
        }
    }
    markSelection();
}

void PageBackground::markSelection()
{
    GlobalConfig& config = *GlobalConfig::sharedObject();
    // An empty choice is replaced in memory only; no save follows here.
    if (config.backgroundImage.empty()) config.backgroundImage = kBuiltInImage;
    const auto& cells = list_->children();
    // Cells and entries are walked in step, ending with the shorter. Entries with the same image
    // key are all marked, and none is if the stored image is no longer offered.
    for (size_t i = 0; i < cells.size() && i < entries_.size(); ++i) {
        if (Node* selected = cells[i]->childByTag(kSelectedTag))
            selected->setVisible(entries_[i]->imageKey == config.backgroundImage);
    }
}

void PageBackground::tapped(Touch* touch)
{
    if (state_ != 1) return;
    auto* sound = SoundManager::sharedObject();
    GlobalConfig& config = *GlobalConfig::sharedObject();
    if (hits(home_, touch)) {
        sound->playSE(SoundManager::kDialogCancel);
        PageLinks::switchTo(kPageHome);
        return;
    }
    if (hits(switch_, touch)) {
        sound->playSE(SoundManager::kSelect);
        config.backgroundAvator = !config.backgroundAvator;
        // The tint is read from the configuration, so the flag must be flipped first.
        tintSwitch();
        config.saveObject();
        return;
    }
    sound->playSE(SoundManager::kSelect);
    const auto& cells = list_->children();
    for (size_t i = 0; i < cells.size() && i < entries_.size(); ++i) {
        if (!hits(cells[i], touch)) continue;
        const Item& entry = *entries_[i];
        // The home page opens these names as files: only plain names are taken.
        if (!PageParts::isPlainName(entry.imageKey)) continue;
        config.backgroundImage = entry.imageKey;
        // A particle name that is not plain becomes empty, so the new background does not keep the
        // particle of the previous one.
        config.backgroundParticle = PageParts::isPlainName(entry.particle) ? entry.particle : std::string();
        config.saveObject();
    }
    // The frames are worked out again from the configuration, which hides the old mark and shows
    // the new one in one pass. After a refused key the old mark stays.
    markSelection();
}

void PageBackground::onExit()
{
    // With entries_ empty the loops over cells in tapped and markSelection end at once.
    entries_.clear();
    ListPage::onExit();
}

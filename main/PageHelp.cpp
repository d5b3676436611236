/*
 * Fills a scrolling list with one row per help topic and starts the tutorial of the row that is
 * tapped. The background, list and back picture are built once, while the rows are made on
 * entering and the topics dropped on leaving. Each row's tag is its index into the topics, which
 * is how a tap finds its tutorial key. Taps count only while the ready flag is set.
 */
#include "main/PageHelp.h"

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "main/MainLayer.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// second string goes to GlobalConfig::tutorial as it stands.
const std::vector<std::pair<std::string, std::string>>& PageHelp::topicTable()
{
    static const std::vector<std::pair<std::string, std::string>> topics = {
        {"プレゼントの受取方法", "start"},
        {"キャラクターガチャとは", "firstGacha"},
        {"パーティー編成とは", "partyFormation"},
        {"パーティー編成〜お気に入り〜", "partyFavo"},
        {"ストーリーモードを楽しもう", "storySelect"},
        {"戦闘について", "firstBattleMap"},
        {"戦闘について〜ミッション〜", "mission"},
        {"戦闘について〜パーティ選択〜", "battleParty"},
        {"戦闘について〜助っ人選択〜", "battleHelp"},
        {"属性とは", "firstBattle"},
        {"スキルとは", "skillMax"},
        {"リングとは", "ringGet"},
        {"キャラクター強化をしよう", "firstTraining"},
        {"キャラクターの覚醒", "trainingAwake"},
        {"キャラクターの上限突破", "overlimit"},
        {"武器ガチャとは", "weaponGacha"},
        {"武器を装備しよう", "firstWeapon"},
        {"武器の覚醒", "weaponAwake"},
        {"組織力とは", "organization"},
        {"アクセサリーを装備しよう", "accessoryEquipment"},
        {"限定着替えを装備しよう", "skinEquipment"},
        {"ストーリー＆イベントの鍵の開放とは", "storyLock"},
        {"アルバム機能とは？", "albumHelp"},
        {"スタミナとは？", "staminaItem"},
        {"共闘イベントとは", "eventranking"},
        {"共闘イベント〜レイドボスを倒せ！〜", "eventranking_boss"},
        {"共闘イベント〜イベントＰとは？〜", "eventranking_point"},
        {"共闘イベント〜イベントコインとは？〜", "eventranking_coin"},
        {"ブラス救出作戦イベントとは？", "eventraid"},
        {"ブラス救出作戦イベント〜レイドボスを倒せ！〜", "eventraid_boss"},
        {"ブラス救出作戦イベント〜イベントＰとは？〜", "eventraid_point"},
        {"ブラス救出作戦イベント〜イベントコインとは？〜", "eventraid_coin"},
        {"ブラス救出作戦イベント〜救援依頼とは？〜", "eventranking_help_matome"},
        {"ブラス救出作戦イベント〜罠とは？〜", "eventraid_trap"},
    };
    return topics;
}

PageHelp* PageHelp::create()
{
    auto* page = new PageHelp();
    page->autorelease();
    page->build();
    return page;
}

void PageHelp::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("option_images.plist");
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "select_base.jpg");
    list_ = ScrollNode::createWithPriority(screen.width, screen.height, -11001, 1);
    list_->setCascadeOpacityEnabled(true);
    addChild(list_);
    back_ = PageParts::addFrame(this, "GDT_select_back.png", {screen.width - 64, 510});
}

void PageHelp::onEnter()
{
    ListPage::onEnter();
    buildList();
    // Set last, so no tap is handled before the rows and their topics are in place.
    ready_ = true;
}

void PageHelp::buildList()
{
    topics_ = topicTable();
    const Size screen = Director::shared().visibleSize();
    // 76 and 130 are also the row spacing and top offset in the loop below; change them together.
    // Row 2, for example, sits at screen height - 130 - 152.
    PageParts::resetList(list_, topics_.size(), 76, 130);
    for (size_t i = 0; i < topics_.size(); ++i) {
        const float step = static_cast<float>(i);
        Sprite* row = PageParts::addRow(list_, "help_title.png", {screen.width / 2 - 55, screen.height - 130 - 76 * step},
                                        static_cast<int>(i), 0.05f * step);
        // Without a label the row is still added and can be tapped; it just has no title.
        if (Label* title = PageParts::label(topics_[i].first, 28, {800, 70})) {
            title->setPosition({410, 20});
            row->addChild(title);
        }
    }
}

void PageHelp::tapped(Touch* touch)
{
    if (!ready_) return;
    auto* sound = SoundManager::sharedObject();
    if (hits(back_, touch)) {
        sound->playSE(SoundManager::kDialogCancel);
        if (MainLayer* layer = MainLayer::sharedObject()) layer->menuChange(MainLayer::kPageOption);
        return;
    }
    for (Node* row : list_->children()) {
        const int index = row->tag();
        // Children whose tag is not an index into topics_ are passed over, which keeps the lookup
        // below in range.
        if (!hits(row, touch) || index < 0 || static_cast<size_t>(index) >= topics_.size()) continue;
        sound->playSE(SoundManager::kSelect);
        // The true marks a replay asked for by the player; PageHome passes false for the tutorials
        // it starts itself.
        GlobalConfig::sharedObject()->tutorial(topics_[static_cast<size_t>(index)].second, true);
        return;
    }
}

void PageHelp::onExit()
{
    // Taps are shut off before the topics they index are cleared.
    ready_ = false;
    topics_.clear();
    ListPage::onExit();
}

/*
 * Shows a two-level list read from a downloaded JSON album: first the events, then the stories of
 * the chosen one. The page builds its fixed nodes once, but reads the album when it enters, and
 * until that succeeds ready_ stays false and taps are ignored. albumPage_ holds the current level;
 * tapping changes it and draws the list again from it. Row tags carry the index into the album
 * arrays from the drawing code to the tap code, with kLockedTag on rows that must not open. A
 * chosen story replaces the scene and takes albumPage_ along.
 */
#include "social/PageAlbum.h"

#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/SceneRoutes.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageLinks.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

namespace {
constexpr int kPageHome = 500;
constexpr const char* kAtlas = "album_images.plist";

// A script set is one folder of the library: one segment of letters, digits, "_" and "-".
bool isSetKey(const std::string& key)
{
    // The dot is refused on top of the plain-name test, so "set_01" can pass while "set.01"
    // cannot.
    return PageParts::isPlainName(key) && key.find('.') == std::string::npos;
}
} // namespace

PageAlbum* PageAlbum::create(int albumPage)
{
    auto* page = new PageAlbum(albumPage);
    page->autorelease();
    page->build();
    return page;
}

Array* PageAlbum::parseAlbum(const std::string& text)
{
    rapidjson::Document doc;
    // The order matters: empty text never reaches the parser, and the type is asked only after a
    // successful parse. Valid JSON with an object at the top gives null just as broken text does,
    // and onEnter treats both as a damaged file.
    if (text.empty() || !TKSutil::parseJson(text, doc) || !doc.IsArray()) return nullptr;
    return TKSutil::json2array(doc);
}

bool PageAlbum::isOpen(const Array* story, const Dictionary* clearFlg)
{
    // A story is an array: 0 is the title, 1 the key looked up here, 2 the scene name and 3 the
    // set key. Without clear flags only stories with an empty key are open.
    const std::string key = records::textAt(story, 1);
    return key.empty() || (clearFlg && clearFlg->has(key));
}

int PageAlbum::openStories(const Array* stories, const Dictionary* clearFlg)
{
    int open = 0;
    if (stories) {
        for (const auto& story : *stories) open += isOpen(dynamic_cast<Array*>(story.get()), clearFlg) ? 1 : 0;
    }
    return open;
}

void PageAlbum::build()
{
    SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas);
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(this, "");
    PageParts::addFrame(this, "album_base.png", {screen.width / 2, screen.height / 2});
    // The list hangs under holder_ and both cascade opacity, so fading either one fades the rows
    // with it. The back button is a child of the page itself and is not affected.
    holder_ = Node::create();
    holder_->setCascadeOpacityEnabled(true);
    addChild(holder_);
    list_ = ScrollNode::createWithPriority(screen.width, screen.height, -11001, 1);
    list_->setCascadeOpacityEnabled(true);
    holder_->addChild(list_);
    back_ = PageParts::addFrame(this, "GDT_select_back.png", {screen.width - 64, 510});
    ready_ = false;
}

void PageAlbum::onEnter()
{
    ListPage::onEnter();
    // A repeated entry keeps the album already loaded. onExit resets the flag, so entering after
    // an exit reads the file again.
    if (ready_) return;
    const std::string path = GDTUtil::path(kAlbumFile);
    album_ = path.empty() ? nullptr : parseAlbum(TKSutil::getFileText(path));
    if (!album_) {
        // Missing or damaged alike: the next start must fetch the set again, so the version
        // that let this file through is forgotten.
        GlobalConfig* config = GlobalConfig::sharedObject();
        config->catalogVersion = 0;
        config->saveObject();
        // ready_ is still false on this path, so tapped ignores the page behind the dialog and the
        // dialog's button leads to the restart.
        GDTAlert::show("確認", kOutdated, "", "ＯＫ", this, [](Ref*) { ErrorRestart::run(); });
        return;
    }
    // This must follow the loading, as storiesOf finds nothing without album_. An event number
    // that has no story list in the present file falls back to the event level, where drawStories
    // would have shown an empty list.
    if (albumPage_ != kEventLevel && !storiesOf(albumPage_)) albumPage_ = kEventLevel;
    draw();
    ready_ = true;
    GlobalConfig::sharedObject()->tutorial("albumDetail", false);
}

Array* PageAlbum::storiesOf(int event) const
{
    // The sign is tested before the cast: kEventLevel is -1 and would become the largest size_t.
    if (!album_ || event < 0) return nullptr;
    auto* entry = album_->at<Dictionary>(static_cast<size_t>(event));
    return entry ? entry->getArray("eventList") : nullptr;
}

void PageAlbum::draw()
{
    if (albumPage_ == kEventLevel) {
        drawEvents();
    } else {
        drawStories(albumPage_);
    }
}

void PageAlbum::drawEvents()
{
    const Size screen = Director::shared().visibleSize();
    const Dictionary* clearFlg = GlobalConfig::sharedObject()->clearFlg.get();
    const size_t events = album_->count();
    // The 150 and 130 are used again in the row position below and must change together. Row 2,
    // for example, sits at 130 + 300 = 430 below the top of the screen.
    PageParts::resetList(list_, events, 150, 130);
    for (size_t e = 0; e < events; ++e) {
        auto* entry = album_->at<Dictionary>(e);
        const float step = static_cast<float>(e);
        // The tag is the index in album_, which tapped stores as the new albumPage_. An entry that
        // is not a dictionary still takes up its row, but with the locked tag and no content.
        Sprite* row = PageParts::addRow(list_, "album_event_base.png", {screen.width / 2 - 30, screen.height - 130 - 150 * step},
                                        entry ? static_cast<int>(e) : kLockedTag, 0.05f * step);
        if (!entry) continue;
        const std::string image = entry->getString("image");
        // The image name comes from the album file, so it must be a plain name before it is looked
        // up. Without a picture the row stays and can still be tapped.
        if (Sprite* banner = PageParts::isPlainName(image) ? PageParts::downloaded(image) : nullptr) {
            banner->setPosition({149, 71});
            row->addChild(banner);
        }
        const std::pair<std::string, Vec2> texts[] = {{entry->getString("name"), {528, 109}},
                                                      {entry->getString("eventDate"), {507, 64}}};
        for (const auto& [text, at] : texts) {
            if (Label* label = PageParts::label(text, 25, {400, 36})) {
                label->setPosition(at);
                row->addChild(label);
            }
        }
        Array* stories = entry->getArray("eventList");
        // The total stands at x 600 and the number of open stories to its left at 543. An event
        // without a story list shows 0 for both.
        TKSutil::addNumStr(row, stories ? static_cast<int>(stories->count()) : 0, "training_num_%c.png", {600, 26}, 15, 1, 0,
                           TKSutil::kAlignRight);
        TKSutil::addNumStr(row, openStories(stories, clearFlg), "training_num_%c.png", {543, 26}, 15, 1, 0,
                           TKSutil::kAlignRight);
    }
}

void PageAlbum::drawStories(int event)
{
    const Size screen = Director::shared().visibleSize();
    const Dictionary* clearFlg = GlobalConfig::sharedObject()->clearFlg.get();
    Array* stories = storiesOf(event);
    const size_t count = stories ? stories->count() : 0;
    PageParts::resetList(list_, count, 150, 130);
    for (size_t p = 0; p < count; ++p) {
        const Array* story = stories->at<Array>(p);
        const std::string scene = records::textAt(story, 2);
        // A story whose names could leave their folders is shown locked.
        const bool open = isOpen(story, clearFlg) && PageParts::isPlainName(scene) && isSetKey(records::textAt(story, 3));
        const float step = static_cast<float>(p);
        // The index is used as tag only for an open story. tapped skips kLockedTag, so play
        // receives only scene and set names that passed the tests above.
        Sprite* row = PageParts::addRow(list_, "album_story_base.png", {screen.width / 2 - 30, screen.height - 130 - 150 * step},
                                        open ? static_cast<int>(p) : kLockedTag, 0.05f * step);
        // The name is tested again because a story can be locked for its clear flag alone, and its
        // thumbnail is wanted even then. Scene "s01" asks for "s01_thumbnail.png".
        Sprite* thumbnail = PageParts::isPlainName(scene) ? PageParts::downloaded(scene + "_thumbnail.png") : nullptr;
        if (thumbnail) {
            thumbnail->setPosition({149, 71});
            row->addChild(thumbnail);
        }
        if (!open) {
            // Black as the tint leaves only the outline of the picture, and the title is skipped
            // too, so a locked story gives nothing away.
            if (thumbnail) thumbnail->setColor({0, 0, 0});
            PageParts::addFrame(row, "album_lock.png", {367, 69.5f});
            continue;
        }
        if (Label* title = PageParts::label(records::textAt(story, 0), 25, {320, 36})) {
            title->setPosition({493, 109});
            row->addChild(title);
        }
    }
}

void PageAlbum::tapped(Touch* touch)
{
    if (!ready_) return;
    auto* sound = SoundManager::sharedObject();
    // The back button is tested before the rows, since the list covers the whole screen. From the
    // stories it goes up one level; only from the events does it leave the page.
    if (hits(back_, touch)) {
        if (albumPage_ == kEventLevel) {
            sound->playSE(SoundManager::kDialogCancel);
            PageLinks::switchTo(kPageHome);
        } else {
            albumPage_ = kEventLevel;
            draw();
        }
        return;
    }
    for (Node* row : list_->children()) {
        if (row->tag() == kLockedTag || !hits(row, touch)) continue;
        sound->playSE(SoundManager::kSelect);
        if (albumPage_ == kEventLevel) {
            // The tag is read before draw, which changes the children this loop walks over. The
            // return below must therefore follow without another step of the loop.
            albumPage_ = row->tag();
            draw();
        } else if (Array* stories = storiesOf(albumPage_)) {
            play(stories->at<Array>(static_cast<size_t>(row->tag())));
        }
        return;
    }
}

void PageAlbum::play(const Array* story)
{
    RefPtr<Dictionary> params(Dictionary::create());
    params->setString("key", records::textAt(story, 3));
    params->setString("scene", records::textAt(story, 2));
    // This is the value create takes as albumPage, so the same event can be opened again
    // afterwards.
    params->setInt("page", albumPage_);
    Scene* scene = SceneRoutes::makeScene(SceneRoutes::kStoryAlbum, params.get());
    // Without a scene nothing is replaced and the page stays as it was.
    if (!scene) return;
    Director::shared().replaceScene(TransitionCrossFade::create(0.5f, scene));
}

void PageAlbum::onExit()
{
    SpriteFrameCache::shared().removeSpriteFramesFromFile(kAtlas);
    // The album and the flag are reset together, so that onEnter loads again. albumPage_ is kept,
    // and onEnter checks it against the new album.
    album_ = nullptr;
    ready_ = false;
    ListPage::onExit();
}

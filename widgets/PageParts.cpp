/*
 * Finds pictures, makes labels and lays out list rows. A list is filled by calling resetList() to
 * empty and size it, then addRow() for its entries, which places a frame and starts its fade.
 * frame() and addBackdrop() put an empty sprite in place of a missing picture, while picture() and
 * downloaded() can return none, which callers must check.
 */
#include "widgets/PageParts.h"

#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/FadeActions.h"
#include "engine/actions/SequenceActions.h"
#include "records/GDTUtil.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

namespace PageParts {

Sprite* frame(const std::string& name)
{
    if (Sprite* sprite = Sprite::createWithSpriteFrameName(name)) return sprite;
    return Sprite::create();
}

Sprite* picture(const std::string& name)
{
    // A loaded atlas frame wins over a file of the same name, and the downloaded copy comes last.
    if (SpriteFrameCache::shared().hasSpriteFrame(name)) return Sprite::createWithSpriteFrameName(name);
    // The path is looked up first, so a sprite is tried only for a file that was found. One that
    // is found but does not load falls through to the download.
    if (!FileUtils::shared().fullPathForFilename(name).empty())
        if (Sprite* sprite = Sprite::create(name)) return sprite;
    return downloaded(name);
}

Sprite* downloaded(const std::string& name)
{
    const std::string path = GDTUtil::path(name);
    return path.empty() ? nullptr : Sprite::create(path);
}

Label* label(const std::string& text, float size, Size area, TextHAlignment alignment)
{
    Label* label = Label::create(text, kFont, size, area, alignment, TextVAlignment::Center);
    if (label) label->setColor(Color3B::black());
    return label;
}

bool isPlainName(std::string_view name)
{
    // Refusing a leading dot rules out ".." and ".". The slash is not among the characters
    // accepted below, so "a/b.png" fails while "a..b" passes.
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        // Explicit ranges do not depend on the locale, and the bytes of non-ASCII UTF-8 characters
        // fall outside them, so such names are refused.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (!plain) return false;
    }
    return true;
}

void fillScreen(Node* page, const std::string& file)
{
    const Size screen = Director::shared().visibleSize();
    page->setContentSize(screen);
    // With an empty file name the page only gets its size.
    if (Sprite* picture = file.empty() ? nullptr : Sprite::create(file)) {
        picture->setPosition({screen.width / 2, screen.height / 2});
        page->addChild(picture);
    }
}

Sprite* addBackdrop(Node* page, const std::string& file)
{
    const Size screen = Director::shared().visibleSize();
    page->setContentSize(screen);
    Sprite* picture = Sprite::create(file);
    if (!picture) picture = Sprite::create();
    picture->setPosition({screen.width / 2, screen.height / 2});
    page->addChild(picture);
    return picture;
}

Sprite* addFrame(Node* parent, const std::string& name, Vec2 at, int tag, int z)
{
    Sprite* sprite = frame(name);
    sprite->setPosition(at);
    parent->addChild(sprite, z, tag);
    return sprite;
}

float resetList(ScrollNode* list, size_t rows, float rowHeight, float extra)
{
    const Size screen = Director::shared().visibleSize();
    // On a screen 960 high, 3 rows of 100 plus 50 need 350 and get 960, while 10 such rows get
    // 1050.
    const float height = std::max(rowHeight * static_cast<float>(rows) + extra, screen.height);
    list->removeAllChildren();
    // This also puts the list back at its start position, so a refilled list does not keep its old
    // scroll offset.
    list->setScrollSize(screen.width, height);
    return height;
}

Sprite* addRow(Node* list, const std::string& name, Vec2 at, int tag, float delay)
{
    Sprite* row = addFrame(list, name, at, tag);
    row->setCascadeOpacityEnabled(true);
    fadeIn(row, delay);
    return row;
}

void fadeIn(Node* row, float delay)
{
    // Made transparent before the action starts, or the row would be visible during its delay.
    row->setOpacity(0);
    row->runAction(Sequence::create({DelayTime::create(delay), FadeIn::create(0.2f)}));
}

} // namespace PageParts

/*
 * Puts the present box's background, scrolling list and home button on a page and returns pointers
 * to the last two, which the page's node tree holds.
 */
#include "social/BoxPage.h"

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

using namespace engine;

BoxPage BoxPage::build(Node* page)
{
    // Loaded first, since the frames below are looked up by name.
    SpriteFrameCache::shared().addSpriteFramesWithFile(kAtlas);
    const Size screen = Director::shared().visibleSize();
    PageParts::fillScreen(page, "");
    PageParts::addFrame(page, "present_base.png", {screen.width / 2, screen.height / 2});
    BoxPage parts;
    parts.list = ScrollNode::create(screen.width, screen.height, 1);
    parts.list->setCascadeOpacityEnabled(true);
    page->addChild(parts.list);
    parts.home = PageParts::addFrame(page, "GDT_select_home.png", {screen.width - 64, 510});
    return parts;
}

/*
 * Builds the parts common to the picker screens and hands back the two nodes the caller still has
 * to work with; the title is added by a separate call.
 */
#include "windows/SelectFrame.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "records/RecordImages.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

using namespace engine;

SelectFrame buildSelectFrame(Node& picker)
{
    const Size screen = Director::shared().visibleSize();
    const float w = screen.width, h = screen.height;
    PageParts::addBackdrop(&picker, "select_base.jpg");

    SelectFrame frame;
    // The list is as tall as the screen, but the clip shows only its part below y 560.
    ClippingNode* clip = ClippingNode::create(Rect{0, 0, w, 560});
    picker.addChild(clip, 1);
    frame.list = ScrollNode::create(w, h);
    clip->addChild(frame.list);

    frame.back = records::frameSprite("GDT_select_back.png");
    frame.back->setPosition({w - 64, 510});
    picker.addChild(frame.back, 2);
    return frame;
}

void addSelectTitle(Node& picker, const char* frame, int tag)
{
    Sprite* title = records::frameSprite(frame);
    title->setPosition({396, 536});
    title->setOpacity(0);
    picker.addChild(title, 2, tag);
    // Spawn runs both actions together, so the title moves 30 units right while it fades in.
    title->runAction(Spawn::create({MoveTo::create(0.3f, {426, 536}), FadeIn::create(0.3f)}));
}

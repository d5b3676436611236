/*
 * Draws the small pieces that boss plates and boss results share: right-aligned numbers and the
 * mark on a finished boss.
 */
#include "battle/BossPlateParts.h"

#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "engine/actions/Eases.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"

using namespace engine;

namespace bossparts {

void digits(Node* parent, int number, const char* format, Vec2 at, int spacing, float scale)
{
    TKSutil::addNumStr(parent, number, format, at, spacing, scale, Node::kNoTag, TKSutil::kAlignRight);
}

void finishedMark(Node* plate, bool rewardWaits, Vec2 clearAt)
{
    if (!rewardWaits) {
        Sprite* clear = records::frameSprite("GDT_boss_clear.png");
        clear->setPosition(clearAt);
        plate->addChild(clear, 10);
        return;
    }
    // The picture stays still at z 10 while the text pulses above it at z 11.
    Sprite* get = records::frameSprite("GDT_event_rewardget.png");
    get->setPosition({602, 70});
    plate->addChild(get, 10);
    Sprite* text = records::frameSprite("GDT_event_rewardtext.png");
    text->setPosition({602, 70});
    plate->addChild(text, 11);
    // One pulse takes 0.6 seconds, up to 1.2 times the size and back, and repeats without end.
    text->runAction(RepeatForever::create(Sequence::create(
        {EaseOut::create(ScaleTo::create(0.3f, 1.2f), 2), EaseIn::create(ScaleTo::create(0.3f, 1), 2)})));
}

} // namespace bossparts

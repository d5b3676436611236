/*
 * Draws an event's point or ranking rewards from data the event already holds, so entering the
 * window sends no request and it is ready at once. drawList() does the main work: it builds a row
 * per reward, compares each threshold with the player's points or rank, and sets target_ to the
 * unreached reward nearest the end of the list.
 */
#include "social/PageRewardList.h"

#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/actions/Actions.h"
#include "script/util/TKSutil.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

#include <algorithm>

using namespace engine;

PageRewardList* PageRewardList::create(EventDat* event)
{
    SpriteFrameCache::shared().addSpriteFramesWithFile("story_images.plist");
    auto* window = new PageRewardList();
    window->autorelease();
    window->build(event, "reward_title.png", {{"reward_point.png", 500}, {"reward_ranking.png", 700}}, kPoints);
    return window;
}

void PageRewardList::entered()
{
    redraw();
    ready_ = true;
}

void PageRewardList::drawList()
{
    const Size screen = Director::shared().visibleSize();
    static const std::vector<RefPtr<RewardDat>> none;
    const bool points = tab() == kPoints;
    // Without an event the list is `none`, so the loop body, which uses event() unchecked, does
    // not run.
    const auto& rewards = !event() ? none : points ? event()->pointRewards : event()->rankingRewards;
    const float count = static_cast<float>(rewards.size());
    list()->setScrollSize(screen.width, std::max(kRowHeight * count + 270, screen.height));
    target_ = -1;
    // Runs from the last reward to the first, so the first unreached one met becomes the target;
    // rows are still placed by i, with index 0 on top.
    for (size_t i = rewards.size(); i-- > 0;) {
        const RewardDat& reward = *rewards[i];
        Sprite* row = PageParts::addFrame(list(), "reward_frame.png", {420, screen.height - 220 - kRowHeight * static_cast<float>(i)},
                                          static_cast<int>(i));
        row->setCascadeOpacityEnabled(true);
        PageParts::addFrame(row, "reward_image.png", {60, 64});
        if (Label* description = PageParts::label(reward.description, 24, {500, 30})) {
            description->setPosition({370, 97});
            row->addChild(description);
        }
        bool reached;
        if (points) {
            PageParts::addFrame(row, "reward_required_point.png", {370, 42});
            TKSutil::addNumStrWithColor(row, reward.threshold, "training_num_%c.png", {320, 43}, 16, 1, Color3B::black());
            reached = reward.threshold <= event()->points;
            if (reached) PageParts::addFrame(row, "reward_complete.png", {326.5f, 63}, kCompleteTag)->setOpacity(200);
        } else {
            if (Label* rank = PageParts::label("〜" + std::to_string(reward.threshold) + "位", 24, {170, 37}, TextHAlignment::Right)) {
                rank->setPosition({310, 43});
                row->addChild(rank);
            }
            // A smaller rank is better: rank 50 reaches a reward for places up to 100, rank 120
            // does not.
            reached = reward.threshold >= event()->rank;
        }
        // One target per drawing: reached rows, and rows that come after the target was found, are
        // done here.
        if (reached || target_ >= 0) continue;
        target_ = static_cast<int>(i);
        if (points) {
            Sprite* at = PageParts::addFrame(row, "reward_at.png", {560, 43}, kTargetTag);
            // Both are 32-bit; the difference of two of them is not.
            const int64_t missing = static_cast<int64_t>(reward.threshold) - event()->points;
            TKSutil::addNumStrWithColor(at, static_cast<int>(std::min<int64_t>(missing, INT32_MAX)), "training_num_%c.png",
                                        {200, 32}, 16, 1, Color3B::black());
        }
        // Moves the target to where row 0 starts: i = 3 lies 220 + 384 below the top, and the list
        // moves up by 384.
        list()->runAction(MoveTo::create(0.5f, {0, kRowHeight * static_cast<float>(i)}));
    }
    fadeInList();
}

/*
 * Requests the ranking of one event when the window is entered and keeps the three returned lists,
 * one per tab. drawList() only reads these lists, so the reply handler stores them before it calls
 * redraw(). They are dropped again in released().
 */
#include "social/PageRanking.h"

#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "net/ApiReply.h"
#include "records/ArrayRead.h"
#include "script/util/TKSutil.h"
#include "social/FailureText.h"
#include "state/GlobalConfig.h"
#include "widgets/ErrorRestart.h"
#include "widgets/GDTAlert.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

using namespace engine;

PageRanking* PageRanking::create(EventDat* event)
{
    auto* window = new PageRanking();
    window->autorelease();
    window->build(event, "ranking_title.png", {{"ranking_top.png", 470}, {"ranking_player.png", 620}, {"ranking_friend.png", 770}},
                  kTop);
    return window;
}

Array* PageRanking::entries(int tab) const
{
    return tab == kTop ? top_.get() : tab == kAround ? around_.get() : friends_.get();
}

void PageRanking::entered()
{
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "rankingList");
    command->setString("eventId", event() ? event()->eventId : std::string());
    postCommand(this, command.get(), [this](ApiReply& reply) { rankingResult(reply); });
}

void PageRanking::rankingResult(ApiReply& reply)
{
    // On failure ready_ and the lists stay as they were, and the alert's callback runs
    // ErrorRestart.
    if (!reply.ok()) {
        GDTAlert::show("エラー", failureText(reply), "", "OK", this, [](Ref*) { ErrorRestart::run(); });
        return;
    }
    top_ = reply.list("topRank");
    around_ = reply.list("playerPosition");
    friends_ = reply.list("friendRank");
    redraw();
    ready_ = true;
}

void PageRanking::drawList()
{
    const Size screen = Director::shared().visibleSize();
    Array* list = entries(tab());
    // A tab whose list is absent counts as empty and draws no rows.
    const size_t count = list ? list->count() : 0;
    this->list()->setScrollSize(screen.width, kRowHeight * static_cast<float>(count) + 260);
    const int64_t self = GlobalConfig::sharedObject()->friendId;
    for (size_t k = 0; k < count; ++k) {
        const Array* entry = list->at<Array>(k);
        // friendId is unsigned, so the -1 read for a missing number never equals it. The
        // comparison is in double, which holds any 32-bit number exactly.
        const bool mine = entry && records::numberAt(entry, 0, -1) == static_cast<double>(self);
        const float step = static_cast<float>(k);
        Sprite* row = PageParts::addFrame(this->list(), mine ? "ranking_member_playerframe.png" : "ranking_member.png",
                                          {440, screen.height - 200 - kRowHeight * step});
        // Lets the row's opacity reach its labels and digits, so that they fade together with it.
        row->setCascadeOpacityEnabled(true);
        TKSutil::addNumStrWithColor(row, records::intAt(entry, 1), "training_num_%c.png", {117, 43}, 14, 1, Color3B::black());
        if (Label* name = PageParts::label(records::textAt(entry, 4), 24, {400, 36})) {
            name->setPosition({380, 65});
            row->addChild(name);
        }
        TKSutil::addNumStr(row, records::intAt(entry, 2), "training_num_%c.png", {660, 18}, 15, 1, 0, TKSutil::kAlignRight);
        if (records::boolAt(entry, 3)) PageParts::addFrame(row, "ranking_member_friend.png", {600, 61});
        if (mine) {
            PageParts::addFrame(row, "ranking_member_player.png", {600, 61}, kOwnMarkTag);
            // Brings the player's row to the same height whatever its index: for k = 4 it lies 580
            // below the top, the list moves up 95 * 4 - 190 = 190, and the row ends 390 below. The
            // top tab keeps showing its first ranks.
            if (tab() != kTop) this->list()->runAction(MoveTo::create(0.5f, {0, kRowHeight * step - 190}));
        }
    }
    fadeInList();
}

void PageRanking::released()
{
    top_.reset();
    around_.reset();
    friends_.reset();
}

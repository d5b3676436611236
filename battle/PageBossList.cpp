/*
 * Asks for the list of event bosses when the window first enters, and adds to each plate the call
 * for help, the finished mark and the boss level. Collecting a boss sends a second command whose
 * one reply carries both the score, shown in a result window, and the boss list that the plates
 * are then shown from, so no separate list request follows.
 */
#include "battle/PageBossList.h"

#include "battle/BossPlateParts.h"
#include "battle/BossResult.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "net/ApiReply.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/PageParts.h"
#include "widgets/ScrollNode.h"

using namespace engine;

PageBossList* PageBossList::create(std::function<void()> onClose)
{
    auto* window = new PageBossList();
    window->autorelease();
    window->build(435);
    window->setOnClose(std::move(onClose));
    return window;
}

void PageBossList::onEnter()
{
    BossListWindow::onEnter();
    // A node can enter the scene more than once; the flag keeps the list request to the first
    // entry.
    if (requested_) return;
    requested_ = true;
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "listEventBoss");
    requestList(request.get());
}

void PageBossList::decoratePlate(Node* plate, const BossDat& boss)
{
    // The first participant's name is read only for a boss with a non-zero slot, and goes into the
    // help request text.
    if (boss.ownSlot != 0) {
        Sprite* help = records::frameSprite("GDT_event_help.png");
        help->setPosition({590, 72});
        plate->addChild(help, 4);
        if (Label* label = PageParts::label(boss.participantNames[0] + "さんからの救援依頼！", 18, {160, 100})) {
            label->setPosition({430, 78});
            plate->addChild(label, 5);
        }
        GlobalConfig::sharedObject()->tutorial("eventranking_friendhelp", false);
    }
    if (boss.isFinished()) bossparts::finishedMark(plate, boss.raidRewardWaits(), {90, 60});
    bossparts::digits(plate, boss.bossLevel, "boss_num_%c.png", {320, 113}, 25);
}

void PageBossList::collectResult(BossDat* boss)
{
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "updateEventBoss");
    request->setInt("status", 2);
    request->setInt("eventBattleDataId", boss->bossRecordId);
    // The callback owns a reference, so the window outlives its removal from the scene while the
    // reply is still on its way.
    RefPtr<PageBossList> self(this);
    postCommand(this, request.get(), [self](ApiReply& reply) {
        if (!reply.ok()) return self->showFailure(reply);
        self->applyEvents(reply);
        RefPtr<Array> score;
        if (auto it = reply.doc.FindMember("score"); it != reply.doc.MemberEnd() && it->value.IsArray())
            score = TKSutil::json2array(it->value);
        // A reply without a score array still opens the result, with an empty array in its place.
        if (!score) score = Array::create();
        BossResult* result = BossResult::create(nullptr, score.get(), BossResult::Kind::Raid);
        result->setPosition(self->window_->position());
        self->addChild(result, 200);
        RefPtr<Array> entries;
        if (auto it = reply.doc.FindMember("boss"); it != reply.doc.MemberEnd() && it->value.IsArray())
            entries = TKSutil::json2array(it->value);
        self->showBosses(entries.get());
    });
}

/*
 * Shows the ranking bosses of a single event: the event id given at creation picks the character
 * picture and goes into the list request sent on first entry. Plates show level and remaining hit
 * points, plus an info panel once damage has been dealt. Collecting a boss either opens its
 * ranking, whose closing ends this window too, or, when the reply holds no score, tells the player
 * so and leaves the list open.
 */
#include "battle/PageTogetherBoss.h"

#include "battle/BossPlateParts.h"
#include "battle/BossResult.h"
#include "engine/Array.h"
#include "engine/Dictionary.h"
#include "engine/Sprite.h"
#include "net/ApiReply.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

using namespace engine;

PageTogetherBoss* PageTogetherBoss::create(const std::string& eventId, std::function<void()> onClose)
{
    auto* window = new PageTogetherBoss();
    window->autorelease();
    window->eventId_ = eventId;
    window->build(760);
    window->setOnClose(std::move(onClose));
    // An id that matches no story line gives an empty name, and the window then goes without a
    // character.
    const std::string picture = characterPicture(eventId);
    if (!picture.empty()) {
        Sprite* character = records::frameSprite(picture);
        character->setPosition({436, 260.5f});
        window->window_->addChild(character, 5);
    }
    return window;
}

std::string PageTogetherBoss::characterPicture(const std::string& eventId)
{
    // The match is case-sensitive and may sit anywhere in the id; the first hit wins, so the order
    // counts for an id containing two of these names.
    if (eventId.find("Pell") != std::string::npos) return "window_pellunor.png";
    if (eventId.find("Odry") != std::string::npos) return "window_odry.png";
    if (eventId.find("Tarq") != std::string::npos) return "window_tarquel.png";
    if (eventId.find("Vess") != std::string::npos) return "window_vessik.png";
    return {};
}

void PageTogetherBoss::onEnter()
{
    BossListWindow::onEnter();
    if (requested_) return;
    requested_ = true;
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "listTogetherBoss");
    request->setString("eventId", eventId_);
    requestList(request.get());
}

void PageTogetherBoss::decoratePlate(Node* plate, const BossDat& boss)
{
    if (boss.finished) bossparts::finishedMark(plate, boss.rewardState == -1, {110, 60});
    // The stored level is one lower than the level shown: 0 appears as 1, 4 as 5. The raid list
    // draws its level unchanged.
    bossparts::digits(plate, boss.bossLevel + 1, "boss_num_%c.png", {320, 113}, 25);
    bossparts::digits(plate, boss.bossHp, "boss_num_%c.png", {460, 85}, 25);
    if (boss.damage > 0) {
        Sprite* info = records::frameSprite("event_together_info.png");
        info->setPosition({575, 70});
        plate->addChild(info, 6);
        // These digits are children of the panel, so their positions are relative to it and not to
        // the plate.
        bossparts::digits(info, boss.damage, "training_num_%c.png", {174, 93}, 15);
        bossparts::digits(info, boss.infoNumber, "training_num_%c.png", {160, 19}, 15);
    }
}

void PageTogetherBoss::collectResult(BossDat* boss)
{
    RefPtr<Dictionary> request(Dictionary::create());
    request->setString("mode", "togetherBossResult");
    request->setInt("togetherBossId", boss->bossRecordId);
    RefPtr<PageTogetherBoss> self(this);
    postCommand(this, request.get(), [self](ApiReply& reply) {
        if (!reply.ok()) return self->showFailure(reply);
        GlobalConfig::sharedObject()->updateUserInfo(reply.doc);
        self->applyEvents(reply);
        RefPtr<Array> score;
        if (auto it = reply.doc.FindMember("score"); it != reply.doc.MemberEnd() && it->value.IsArray())
            score = TKSutil::json2array(it->value);
        self->ready_ = true;
        // A missing score and an empty one are treated alike. The window is already marked ready
        // at this point, before either branch.
        if (!score || score->count() == 0) {
            GDTAlert::show("確認", "バトルに参加していません\n次のボスが出現するまでお待ち下さい", "", "ＯＫ", self.get(), nullptr);
            return;
        }
        // The close action holds its own reference to the window, which therefore still exists
        // when end() is called from the ranking.
        BossResult* result = BossResult::create([self] { self->end(); }, score.get(), BossResult::Kind::Ranking);
        result->setPosition(self->window_->position());
        self->addChild(result, 200);
    });
}

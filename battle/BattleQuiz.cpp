/*
 * Runs the question half of a turn, from topping up the question list to judging the answer.
 * nextTurn asks the server when the list runs low and is called again by the reply; turnStart then
 * counts the turn and shows the cards. A chosen card leads through answerSet to the clock, and a
 * tap, the OK button or the clock's end leads to answerAction, which hands over to the bout, the
 * party's attack or the enemies'. state_ gates the touches: it stays kBusy during the animations
 * between steps, and hardPending_ decides which question list is read, filled and drawn from.
 */
#include "battle/BattleLayer.h"

#include "battle/BattleMenu.h"
#include "net/ApiReply.h"
#include "battle/TextPlayInfo.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/ProgressTimer.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/actions/Actions.h"
#include "net/GdtHttpRequest.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"

#include <cmath>
#include <map>

using namespace engine;

namespace {

// With four questions left nextTurn still asks for more; with five it starts the turn directly.
constexpr size_t kSupplyMinimum = 5;
constexpr float kQuestionAreaY = -40;

std::string genrePicture(const std::string& genre)
{
    static const std::map<std::string, std::string> pictures = {
        {"ラキド", "battle_genre_rakido.png"},   {"アニメ・漫画", "battle_genre_anime.png"},
        {"エンタメ", "battle_genre_entertainment.png"}, {"ゲーム", "battle_genre_game.png"},
        {"文系", "battle_genre_human.png"},      {"雑学", "battle_genre_life.png"},
        {"理系", "battle_genre_science.png"},
    };
    auto found = pictures.find(genre);
    // A genre the game does not know shows the general-knowledge card rather than nothing.
    return found == pictures.end() ? "battle_genre_life.png" : found->second;
}

bool contains(Node* node, Touch* touch)
{
    return node && touchInArea(*node, *touch, Rect(0, 0, node->contentSize().width, node->contentSize().height));
}

void setFrame(Sprite* sprite, const std::string& frame)
{
    // An unknown frame name leaves the sprite's current picture in place.
    if (SpriteFrame* f = SpriteFrameCache::shared().spriteFrameByName(frame)) sprite->setSpriteFrame(f);
}

} // namespace

// May run several times for one turn: each request ends this call, and quizDataResult enters it
// again. refills_ counts those rounds and returns to zero when a turn starts. If the list still
// holds three questions after every reply, three requests go out and the fourth pass plays with
// the three.
void BattleLayer::nextTurn()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    config->tutorial("firstBattle", false);
    for (auto& member : party_)
        if (member->skillPointMax > 0 && member->skillPoint == member->skillPointMax) {
            config->tutorial("skillMax", false);
            break;
        }
    current_ = nullptr;
    typewriter_ = nullptr;
    answerAreaAction(false, nullptr);
    dimLayer_->setOpacity(0);

    std::vector<RefPtr<QuizData>>& list = listInUse();
    if (list.size() < kSupplyMinimum && refills_ < kRefillTries) {
        ++refills_;
        RefPtr<Dictionary> command(Dictionary::create());
        command->setString("mode", "requestQuizData");
        command->setString("userId", config->userId);
        command->setString("areaId", areaId_);
        command->setString("type", hardPending_ ? "hard" : "normal");
        post(command.get(), &BattleLayer::quizDataResult);
        return;
    }
    // Past the bound the battle goes on with what it holds; with nothing it cannot.
    if (list.empty()) {
        // An exhausted hard list falls back to the normal one, even if that holds fewer than five
        // questions; showCards hides the cards left over. The reference list still names the hard
        // list here, so later steps must call listInUse again.
        if (hardPending_ && !normal_.empty()) {
            hardPending_ = false;
        } else {
            return showError("問題を読み込めませんでした。");
        }
    }
    refills_ = 0;
    turnStart();
}

void BattleLayer::quizDataResult(Ref* result)
{
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    rapidjson::Document doc;
    std::string message;
    if (!ApiReply::read(result, doc, message)) return showError(message);
    auto quizData = doc.FindMember("quizData");
    // A reply without questions answers the bout's request for majority questions.
    if (quizData == doc.MemberEnd()) return majorityResult(doc);
    // Replies are added to the list that hardPending_ selects at this moment. A quizData that is
    // no array, or an empty one, adds nothing, and nextTurn then asks again within its bound.
    if (quizData->value.IsArray()) {
        RefPtr<Array> array(TKSutil::json2array(quizData->value));
        for (auto& q : QuizData::loadArray(array.get())) listInUse().push_back(q);
    }
    nextTurn();
}

// Needs a non-empty list in use, which nextTurn has seen to. turnStartEffects is called before the
// buffs lose a turn, so a buff with one turn left is still in battleBuffs_ at that call and is
// dropped before the cards are drawn.
void BattleLayer::turnStart()
{
    ++turnCount_;
    ++waveTurn_;
    turnStartEffects();
    // erase returns the next element, so the iterator moves on by itself only when the buff stays.
    // A buff with two turns survives this loop once, at 1, and is removed the next time, at 0.
    for (auto it = battleBuffs_.begin(); it != battleBuffs_.end();) {
        --(*it)->turns;
        it = (*it)->turns <= 0 ? battleBuffs_.erase(it) : it + 1;
    }
    for (auto& enemy : enemies_) {
        --enemy->turnCounter;
        if (!enemy->scripted && enemy->statusPlate()) enemy->statusPlate()->updateAt(enemy->turnCounter);
    }
    // Brings the projected values level with the real hit points, so no projection from an earlier
    // turn carries over into this one.
    for (auto& fighter : party_) fighter->projectedHp = fighter->hp;
    for (auto& fighter : enemies_) fighter->projectedHp = fighter->hp;
    showCards();
}

void BattleLayer::showCards()
{
    std::vector<RefPtr<QuizData>>& list = listInUse();
    for (size_t i = 0; i < cards_.size(); ++i) {
        Sprite* card = cards_[i];
        card->stopAllActions();
        card->setScale(1);
        if (i >= list.size()) {
            // Fewer questions than cards: the missing ones are neither shown nor touched.
            card->setVisible(false);
            continue;
        }
        QuizData* quiz = list[i].get();
        // The bits are written into the question itself, so they are still there when chooseCard
        // compares it with the members' attributes. Attribute 1 with a buff of 4 becomes 5, and
        // drawing the same question again leaves it at 5.
        for (auto& buff : battleBuffs_)
            if (buff->kind == Buff::kAttributeChange) quiz->attribute |= buff->value;
        card->setVisible(true);
        if (auto* genre = dynamic_cast<Sprite*>(card->childByTag(kGenreTag))) setFrame(genre, genrePicture(quiz->genre));
        if (auto* icon = dynamic_cast<Sprite*>(card->childByTag(kCardAttributeTag)))
            setFrame(icon, "attribute_" + std::to_string(quiz->attribute & 15) + ".png");
        if (card->opacity() != 0) {
            card->setOpacity(0);
            card->runAction(FadeIn::create(0.2f));
        } else {
            card->setOpacity(255);
        }
    }
    cardLayer_->setVisible(true);
    // Touches on the cards are taken from here on, after each card has been matched to its place
    // in the list.
    state_ = kChoosing;
}

// The menu button is tested first and works both while choosing and while answering. Plates react
// only while choosing, after the cards; OK and retry only for "sort" and "multi" questions, after
// the answer buttons. In the other states the touch is refused.
bool BattleLayer::touchBegan(Touch* touch)
{
    if ((state_ == kAnswering || state_ == kChoosing) && contains(menuButton_, touch)) {
        menuOpen();
        return true;
    }
    if (state_ == kChoosing) {
        std::vector<RefPtr<QuizData>>& list = listInUse();
        for (size_t i = 0; i < cards_.size(); ++i) {
            // Card i stands for question i of the list in use, so the index passed on is valid for
            // both.
            if (i < list.size() && cards_[i]->isVisible() && contains(cards_[i], touch)) {
                chooseCard(i);
                return true;
            }
        }
        return touchPlate(touch);
    }
    if (state_ != kAnswering || !current_) return false;
    for (size_t b = 0; b < answerButtons_.size(); ++b) {
        if (answerButtons_[b]->isVisible() && contains(answerButtons_[b], touch)) {
            touchAnswer(b);
            return true;
        }
    }
    if (current_->type == "sort" || current_->type == "multi") {
        if (okButton_->isVisible() && contains(okButton_, touch)) {
            touchOk();
            return true;
        }
        if (retryButton_->isVisible() && contains(retryButton_, touch)) {
            touchRetry();
            return true;
        }
    }
    return false;
}

// Enemies are tried before party members, and dead fighters are passed over. Tapping an enemy
// stores its id, not its position in enemies_, as the locked target; tapping a member opens the
// skill window.
bool BattleLayer::touchPlate(Touch* touch)
{
    for (auto& enemy : enemies_) {
        Node* plate = enemy->statusPlate();
        if (enemy->dead || !contains(plate, touch)) continue;
        SoundManager::sharedObject()->playSE(SoundManager::kLockOn);
        lockedTarget_ = enemy->id;
        sight_->stopAllActions();
        sight_->setVisible(true);
        // The marker shrinks from 2 to 1, rests for half a second and ends at scale 0 while still
        // flagged visible, which is why each tap sets the scale and stops the earlier run.
        sight_->setScale(2);
        sight_->setPosition(enemy->position() + Vec2{0, 100});
        sight_->runAction(Sequence::create({ScaleTo::create(0.3f, 1), DelayTime::create(0.5f), ScaleTo::create(0.2f, 0)}));
        return true;
    }
    for (auto& member : party_) {
        if (member->dead || !contains(member->statusPlate(), touch)) continue;
        openSkillWindow(member.get());
        return true;
    }
    return false;
}

void BattleLayer::chooseCard(size_t index)
{
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    // Set before the animations begin, so a second tap cannot take another question.
    state_ = kBusy;
    // The flag is copied because listInUse must still see it set when the question is taken;
    // cleared earlier, takeQuestion would draw from the normal list. Clearing it afterwards limits
    // a pending hard turn to one question.
    const bool hard = hardPending_;
    current_ = battle::takeQuestion(listInUse(), index);
    if (hard) hardPending_ = false;
    typewriter_ = TextPlayInfo::create(current_->question);
    const Size w = Director::shared().winSize();
    if (hard) {
        for (Sprite* card : cards_) card->setOpacity(0);
        Sprite* banner = records::frameSprite(current_->type == "sort" ? "question_type_sort.png" : "question_type_multi.png");
        banner->setCascadeOpacityEnabled(true);
        banner->setPosition({w.width / 2, w.height / 2 + 50});
        Sprite* genre = records::frameSprite(genrePicture(current_->genre));
        genre->setPosition({670, 40});
        banner->addChild(genre);
        Sprite* icon = records::frameSprite("attribute_" + std::to_string(current_->attribute & 15) + ".png");
        icon->setPosition({40, 40});
        banner->addChild(icon);
        banner->setScale(0);
        // A hard question opens after 0.5 + 0.7 + 0.5 = 1.7 seconds of banner; a normal one,
        // below, after 0.05 + 0.1 + 0.3 = 0.45 seconds.
        banner->runAction(Sequence::create({
            EaseBackOut::create(ScaleTo::create(0.5f, 1)),
            DelayTime::create(0.7f),
            Spawn::create({ScaleTo::create(0.5f, 1.3f), FadeOut::create(0.5f)}),
            CallFunc::create([this] { answerSet(); }),
            RemoveSelf::create(),
        }));
        topLayer_->addChild(banner);
    } else {
        for (size_t i = 0; i < cards_.size(); ++i) {
            if (i == index) continue;
            cards_[i]->runAction(FadeOut::create(0.2f));
        }
        cards_[index]->runAction(Sequence::create({
            ScaleTo::create(0.05f, 1.2f),
            ScaleTo::create(0.1f, 1),
            DelayTime::create(0.3f),
            CallFunc::create([this] { answerSet(); }),
        }));
    }
    // Attributes are bit sets and one shared bit is enough: a member with 6 lights up for a
    // question with 4, but not for one with 1.
    for (auto& member : party_)
        if (!member->dead && (member->effectiveAttribute & current_->attribute)) member->fireImage("battle_attribute_up.png", 0);
}

// Needs current_ from chooseCard. Resets what the last question left behind, deals the choices to
// the buttons and slides the areas in. state_ stays kBusy until the slide ends, so neither taps
// nor the clock count before answerSetEnd.
void BattleLayer::answerSet()
{
    SoundManager* sound = SoundManager::sharedObject();
    sound->playSE(SoundManager::kQuestion);
    // The returned id is kept so that answerAction can stop this sound.
    clockSound_ = sound->playSE(SoundManager::kClock);
    cardLayer_->setVisible(false);
    answerArea_->setVisible(true);
    sortInput_.clear();
    orderStrip_->removeAllChildren();
    const bool sort = current_->type == "sort";
    const bool multi = current_->type == "multi";
    timeLimit_ = sort || multi ? 20.0f : 15.0f;
    timeLeft_ = timeLimit_;
    answerTime_ = 0;
    lastTimerSecond_ = -1;
    timerBar_->setPercentage(100);
    timerDigits_->removeAllChildren();
    // The label starts empty; quizTimerUpdate fills it from typewriter_ as the clock runs.
    if (questionLabel_) questionLabel_->setString("");
    if (accuracyLabel_) {
        char text[64];
        std::snprintf(text, sizeof text, "正解率:%i%%", current_->correctPer);
        accuracyLabel_->setString(text);
    }
    const Size w = Director::shared().winSize();
    const float cx = w.width / 2;
    const Vec2 places[4] = {{cx - 210, 150}, {cx + 180, 150}, {cx - 210, 60}, {cx + 180, 60}};
    int drop = 0;
    // The last such buff wins; they do not add up. Values 1 and then 2 give 2, not 3.
    for (auto& buff : battleBuffs_)
        if (buff->kind == Buff::kAnswer) drop = buff->value;
    std::vector<std::string> choices = battle::answerChoices(*current_, drop);
    // A new generator for every question; its seed comes from the game's chance source,
    // so a seeded run shuffles the same way every time.
    std::mt19937 generator(engine::random32());
    battle::shuffleChoices(choices, generator);
    labels_.assign(4, "");
    selected_.assign(4, false);
    for (size_t p = 0; p < 4; ++p) {
        Sprite* button = answerButtons_[p];
        // touchAnswer may have sent this button flying to the middle of the screen, so its motion
        // is stopped before it is put back in place.
        button->stopAllActions();
        button->setPosition(places[p]);
        // The frames are anchored at their centre; the labels sit on the frame's own space.
        setFrame(button, sort ? "battle_answer_sort_" + std::to_string(p + 1) + ".png" : "battle_answer_area.png");
        // With three choices the fourth button gets an empty label and is hidden, and touchBegan
        // skips hidden buttons. labels_ keeps the shuffled order, since answers are judged through
        // these texts.
        const bool enabled = p < choices.size();
        labels_[p] = enabled ? choices[p] : "";
        if (answerLabels_[p]) answerLabels_[p]->setString(labels_[p]);
        button->setVisible(enabled);
        button->setOpacity(255);
    }
    if (sort) {
        sortArea_->setVisible(true);
        sortArea_->runAction(FadeIn::create(0.5f));
    }
    okButton_->setVisible(sort || multi);
    retryButton_->setVisible(sort || multi);
    answerArea_->setPosition({sort || multi ? -30.0f : 0.0f, answerArea_->position().y});
    // Lower without the sort strip under it; higher would push the clock off the screen.
    questionArea_->runAction(EaseOut::create(MoveTo::create(0.3f, {0, sort ? 0.0f : kQuestionAreaY}), 2));
    answerAreaAction(true, [this] { answerSetEnd(); });
}

void BattleLayer::answerSetEnd()
{
    // Must come before the timer starts: a tick that finds another state unschedules the timer at
    // once.
    state_ = kAnswering;
    schedule("quizTimer", [this](float dt) { quizTimerUpdate(dt); });
}

// Moves the answer area up to 0 or down to -250, keeping its current x. Stopping the earlier slide
// also drops that slide's callback, so one that is cut short never reports its end.
void BattleLayer::answerAreaAction(bool show, std::function<void()> then)
{
    answerArea_->stopAllActions();
    std::vector<ActionInterval*> steps{EaseOut::create(MoveTo::create(0.3f, {answerArea_->position().x, show ? 0.0f : -250.0f}), 2)};
    if (then) steps.push_back(CallFunc::create(std::move(then)));
    answerArea_->runAction(Sequence::create(steps));
}

void BattleLayer::quizTimerUpdate(float dt)
{
    if (state_ != kAnswering) {
        unschedule("quizTimer");
        return;
    }
    // The order of the tests matters: advance runs only while text remains, and the label is
    // rewritten only when advance reports a change.
    if (typewriter_ && !typewriter_->done() && typewriter_->advance(dt) && questionLabel_)
        questionLabel_->setString(typewriter_->shown());
    timerDigits_->removeAllChildren();
    // Pulses the digits when a whole second passes near the end, and so must compare before
    // timeLeft_ is reduced. From 5.02 with a step of 0.03 the whole part goes from 5 to 4 and
    // pulses; from 5.50 it stays 5 and does not.
    if (timeLeft_ < 6 && static_cast<int>(timeLeft_) != static_cast<int>(std::max(timeLeft_ - dt, 0.0f))) {
        timerDigits_->setScale(1.8f);
        timerDigits_->runAction(ScaleTo::create(0.3f, 1));
    }
    timeLeft_ = std::max(timeLeft_ - dt, 0.0f);
    answerTime_ += dt;
    const std::string digits = battle::clockDigits(timeLeft_);
    static constexpr float xs[4] = {-31, -14, 13, 30};
    // Needs four characters from clockDigits. They are added from right to left, with a wider gap
    // between the second and third.
    for (int c = 3; c >= 0; --c) {
        Sprite* digit = records::frameSprite(std::string("question_time_") + digits[static_cast<size_t>(c)] + ".png");
        digit->setPosition({xs[c], 0});
        if (battle::clockRed(timeLeft_)) digit->setColor({255, 0, 0});
        timerDigits_->addChild(digit);
    }
    // 7.5 seconds left of 15 gives 50; the test keeps a zero limit from being a divisor.
    timerBar_->setPercentage(timeLimit_ > 0 ? timeLeft_ / timeLimit_ * 100 : 0);
    // Running out of time counts as a wrong answer, whatever has been selected or ordered so far.
    if (timeLeft_ <= 0) answerAction(false);
}

// For "multi" a tap flips the choice and for "sort" it appends to the order, both waiting for OK.
// For the other types the tap is the answer and is judged by the button's text.
void BattleLayer::touchAnswer(size_t button)
{
    const std::string& type = current_->type;
    if (type == "multi") {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        selected_[button] = !selected_[button];
        setFrame(answerButtons_[button], selected_[button] ? "battle_answer_selected.png" : "battle_answer_area.png");
        return;
    }
    if (type == "sort") {
        SoundManager::sharedObject()->playSE(SoundManager::kSelect);
        const int number = static_cast<int>(button) + 1;
        // A button already in the order, or a tap after four entries, changes nothing.
        if (sortInput_.size() >= 4 || std::find(sortInput_.begin(), sortInput_.end(), number) != sortInput_.end()) return;
        Sprite* entry = records::frameSprite("battle_answer_" + std::to_string(number) + ".png");
        // Uses the size before the new entry is stored, so the entries land at 39, 149, 259 and
        // 369.
        entry->setPosition({110.0f * static_cast<float>(sortInput_.size()) + 39, 37});
        entry->setScale(0);
        entry->runAction(EaseBackOut::create(ScaleTo::create(0.3f, 1)));
        orderStrip_->addChild(entry);
        sortInput_.push_back(number);
        return;
    }
    state_ = kBusy;
    const bool correct = battle::normalCorrect(*current_, labels_[button]);
    const Size w = Director::shared().winSize();
    answerButtons_[button]->runAction(EaseOut::create(MoveTo::create(0.3f, {w.width / 2, 300}), 2));
    answerAction(correct);
}

// A "sort" order must be complete before it is judged; short of four entries it sounds an error
// and the clock goes on. A "multi" answer is judged as it stands, even with nothing selected.
void BattleLayer::touchOk()
{
    if (current_->type == "sort") {
        if (sortInput_.size() < 4) {
            SoundManager::sharedObject()->playSE(SoundManager::kError);
            return;
        }
        answerAction(battle::sortCorrect(*current_, labels_, sortInput_));
        return;
    }
    answerAction(battle::multiCorrect(*current_, labels_, selected_));
}

// Clears the order or the selection but not the time: the clock keeps running.
void BattleLayer::touchRetry()
{
    SoundManager::sharedObject()->playSE(SoundManager::kDialogCancel);
    if (current_->type == "sort") {
        sortInput_.clear();
        orderStrip_->removeAllChildren();
        return;
    }
    for (size_t b = 0; b < answerButtons_.size(); ++b) {
        selected_[b] = false;
        setFrame(answerButtons_[b], "battle_answer_area.png");
    }
}

// Closes the question for a tap, OK or an expired clock. It stops the sound and the timer, records
// time and result, and then chooses the next step, which runs only once the mark's animation is
// over.
void BattleLayer::answerAction(bool correct)
{
    if (!current_) return;
    SoundManager* sound = SoundManager::sharedObject();
    if (clockSound_) sound->stopSE(clockSound_);
    clockSound_ = 0;
    dimLayer_->setOpacity(0);
    state_ = kBusy;
    unschedule("quizTimer");
    answerTimes_.push_back(answerTime_);
    battle::setResult(results_, std::to_string(current_->quizId), false, correct ? 1 : 0);
    std::function<void()> next;
    if (correct) {
        sound->playSE(SoundManager::kCorrect);
        // A chance of 7 hits for the draws 0 to 6 out of 0 to 99; 0 never hits and 100 always
        // does. The cast keeps the comparison signed, so a negative chance would not hit either.
        if (static_cast<long long>(engine::random32Modulo(100)) < boutChance_) {
            // Lets the coming bout ask the server for majority questions once more.
            majorityAsked_ = false;
            next = [this] { boutChance(); };
        } else {
            next = [this] { playerAttack(); };
        }
    } else {
        sound->playSE(SoundManager::kWrong);
        combo_ = 0;
        next = [this] { enemyAttack(); };
    }
    const Size w = Director::shared().winSize();
    feedbackLayer_->removeChildByTag(kMarkTag);
    Sprite* mark = records::frameSprite(correct ? "battle_answer_ok.png" : "battle_answer_ng.png");
    mark->setPosition({w.width / 2, w.height / 2 + 30});
    mark->setScale(2);
    // The next step starts after 0.3 + 0.4 + 0.3 = 1 second, with state_ still kBusy unless
    // something else changes it. The combo picture and number below last 0.7 seconds and are gone
    // by then.
    mark->runAction(Sequence::create({
        EaseOut::create(ScaleTo::create(0.3f, 1), 2),
        DelayTime::create(0.4f),
        EaseIn::create(ScaleTo::create(0.3f, 0), 2),
        CallFunc::create(std::move(next)),
        RemoveSelf::create(),
    }));
    feedbackLayer_->addChild(mark, 0, kMarkTag);
    // combo_ does not yet include the answer just given, hence the + 1: with 2 so far the number
    // shows 3, and a first right answer shows none.
    if (correct && combo_ > 0) {
        Sprite* comboPicture = records::frameSprite("battle_combo.png");
        comboPicture->setPosition({w.width / 2 + 70, 175});
        comboPicture->runAction(Sequence::create({DelayTime::create(0.7f), RemoveSelf::create()}));
        feedbackLayer_->addChild(comboPicture);
        Node* number = Node::create();
        TKSutil::addNumStr(number, combo_ + 1, "battle_combo_%c.png", {0, 0}, 86, 1, 0, TKSutil::kAlignRight);
        number->setPosition({w.width / 2 - 145, 180});
        number->setScale(0);
        number->runAction(Sequence::create({EaseOut::create(ScaleTo::create(0.2f, 2), 2), ScaleTo::create(0.1f, 1),
                                            DelayTime::create(0.4f), RemoveSelf::create()}));
        feedbackLayer_->addChild(number);
    }
    questionArea_->runAction(EaseOut::create(MoveTo::create(0.3f, {0, 400}), 2));
    answerAreaAction(false, nullptr);
    if (current_->type == "sort") sortArea_->runAction(Sequence::create({FadeOut::create(0.3f), Hide::create()}));
}

// Reached only while choosing or answering. Pausing the layer holds the quiz timer scheduled on
// it, so time in the menu is not taken from the answer; menuReturn gets 1 for retire or 2 for
// back.
void BattleLayer::menuOpen()
{
    SoundManager::sharedObject()->playSE(SoundManager::kSelect);
    pause();
    BattleMenu* menu = BattleMenu::create(this, [this](int answer) { menuReturn(answer); });
    addChild(menu, kMenuZ);
}

/*
 * Takes a battle from its scene to the first turn of a wave. On entering, the layer posts a start
 * command, or is handed a reply directly; both ways meet in one handler that checks the reply,
 * fills the battle's state and builds the screen and the party. Each wave then runs as a chain of
 * timed callbacks: title, loading of enemies, walk-in, first turn. The order is fixed, because the
 * node layers must exist before fighters are added, and the wave data must be held before anything
 * asks for the wave count. Leaving the scene drops the observer, the delegate and the battle's
 * records.
 */
#include "battle/BattleLayer.h"

#include "battle/BattleArea.h"
#include "net/ApiReply.h"
#include "battle/BattleStatus.h"
#include "battle/TextPlayInfo.h"
#include "battle/TouchMarker.h"
#include "engine/Director.h"
#include "engine/Value.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/NotificationCenter.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/SceneRoutes.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/SpriteBatchNode.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "engine/spine/SkeletonNode.h"
#include "engine/transitions/TransitionCrossFade.h"
#include "net/GdtHttpRequest.h"
#include "records/ArrayRead.h"
#include "records/GDTUtil.h"
#include "records/RecordImages.h"
#include "script/util/TKSutil.h"
#include "sound/SoundManager.h"
#include "state/GlobalConfig.h"
#include "widgets/GDTAlert.h"

#include <cmath>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";

// dx is the distance from the middle of the screen, so one table serves both sides by subtracting
// or adding it.
struct Slot {
    float dx, y;
    int depth;
};
// On a screen 1136 wide, slot 0 puts a party member at x = 568 − 220 = 348 and an enemy at 788.
// The inner three slots have greater depths than the outer two.
constexpr Slot kSlots[BattleLayer::kMaxSide] = {{220, 240, 40}, {220, 440, 50}, {220, 40, 30}, {390, 380, 20}, {390, 120, 10}};

// A function-local static is built on first use, so a reader can be registered at any point of
// start-up. Returning a reference lets setAreaMissionsReader replace it for all later calls.
BattleLayer::MissionsReader& missionsReader()
{
    // The battle's own area record; the quest map's block brings a reader of its own.
    static BattleLayer::MissionsReader reader = [](Ref* block) -> std::vector<RefPtr<Mission>>* {
        auto* area = dynamic_cast<BattleArea*>(block);
        return area ? &area->missions : nullptr;
    };
    return reader;
}

// Used as a factor on durations, so a smaller value makes the battle faster.
float speed()
{
    return GlobalConfig::sharedObject()->battleSpeed;
}

Size win()
{
    return Director::shared().winSize();
}

} // namespace

Vec2 battleSlotPosition(int side, size_t slot, bool togetherBoss)
{
    const Size w = win();
    // The modulo keeps a slot past the end inside the table by wrapping it to the start.
    const Slot& s = kSlots[slot % BattleLayer::kMaxSide];
    if (side == Avator::kPlayerSide) return {w.width / 2 - s.dx, s.y};
    // Only the enemy in slot 0 gets the special place; the others keep their table positions.
    if (togetherBoss && slot == 0) return {w.width / 2 + 300, 160};
    return {w.width / 2 + s.dx, s.y};
}

int battleSlotDepth(size_t slot)
{
    return kSlots[slot % BattleLayer::kMaxSide].depth;
}

void BattleLayer::setAreaMissionsReader(MissionsReader reader)
{
    missionsReader() = std::move(reader);
}

std::vector<RefPtr<Mission>>* battleAreaMissions()
{
    GlobalConfig* config = GlobalConfig::sharedObject();
    // Null when there is no reader, no block, or the reader does not know the block's type. The
    // default reader's result points into the block itself, so it must not outlive it.
    return missionsReader() && config->storyBlock ? missionsReader()(config->storyBlock.get()) : nullptr;
}

Scene* BattleLayer::scene(Dictionary* params)
{
    Scene* scene = Scene::create();
    BattleLayer* layer = create();
    // Without params the layer keeps its default party index and area. The boss record is taken
    // only when one was passed.
    if (params) {
        layer->partyIdx_ = params->getInt("partyIdx");
        layer->areaId_ = params->getString("areaId");
        if (Ref* boss = params->get("bossDat")) layer->takeBossRecord(boss);
    }
    scene->addChild(TouchMarker::create(), TouchMarker::kZOrder, TouchMarker::kTag);
    scene->addChild(layer);
    return scene;
}

BattleLayer* BattleLayer::create()
{
    BattleStatus::install();
    // The layer is autoreleased: a caller has to add it to a parent or retain it, as scene does.
    auto* layer = makeAutoreleased<BattleLayer>();
    SpriteFrameCache::shared().addSpriteFramesWithFile("battle_images.plist");
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    layer->setCascadeOpacityEnabled(true);
    layer->setContentSize(win());
    return layer;
}

BattleLayer::BattleLayer() = default;

BattleLayer::~BattleLayer()
{
    // The observer's callback holds a plain pointer to this layer, so it must be gone before the
    // layer is, even if onExit never ran.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
}

void BattleLayer::onEnter()
{
    Layer::onEnter();
    TouchDispatcher::shared().addTargetedDelegate(this, 0, false);
    // Remembered so that onExit removes only a delegate that was added.
    registered_ = true;
}

void BattleLayer::onEnterTransitionDidFinish()
{
    Layer::onEnterTransitionDidFinish();
    // Entering a second time must not start another battle. startWithReply sets the same flag, so
    // a layer given its reply beforehand sends no request.
    if (started_) return;
    started_ = true;
    GlobalConfig* config = GlobalConfig::sharedObject();
    RefPtr<Dictionary> command(Dictionary::create());
    command->setString("mode", "battleStart");
    command->setString("userId", config->userId);
    command->setString("areaId", areaId_);
    command->setInt("partyIdx", partyIdx_);
    Member* support = config->getExtraMember();
    // Id 0 stands for no support member, or for one without a fighter.
    command->setInt("extraMember", support && support->getAvator() ? support->getAvator()->id : 0);
    addBossStartKeys(command.get());
    post(command.get(), &BattleLayer::battleDataResult);
}

void BattleLayer::startWithReply(const std::string& replyJson)
{
    started_ = true;
    // Builds the same pair a finished transfer delivers, true and the text, so the reply passes
    // through the same checks as one from the network.
    RefPtr<Array> reply(Array::create());
    reply->add(Boolean::create(true));
    reply->add(String::create(replyJson));
    battleDataResult(reply.get());
}

void BattleLayer::onExit()
{
    // Atlases are shared by all scenes, which is why setUpBattle loads this one again instead of
    // relying on create.
    SpriteFrameCache::shared().removeSpriteFramesFromFile("battle_images.plist");
    if (registered_) TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
    registered_ = false;
    SoundManager::sharedObject()->stopAllSE();
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    // The records go, but started_ stays set, so a layer that has left does not request a battle
    // again if it re-enters.
    battleDat_ = nullptr;
    current_ = nullptr;
    typewriter_ = nullptr;
    normal_.clear();
    hard_.clear();
    majority_.clear();
    results_.clear();
    attackRecords_.clear();
    Layer::onExit();
    // The fighters are released only after the base class has finished its own exit.
    party_.clear();
    enemies_.clear();
}

void BattleLayer::post(Dictionary* command, void (BattleLayer::*handler)(Ref*))
{
    // Requests share one notification name, so the old handler is removed first; otherwise it
    // would also receive the reply meant for the new one.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    NotificationCenter::shared().addObserver(this, [this, handler](Ref* reply) { (this->*handler)(reply); },
                                             GdtHttpRequest::kNotification);
    GdtHttpRequest::post(this, Settings::shared().apiUrl, command);
}

void BattleLayer::errorRestart()
{
    Scene* title = SceneRoutes::makeScene(SceneRoutes::kTitle);
    if (title) Director::shared().replaceScene(TransitionCrossFade::create(1.0f, title));
}

// The callback captures nothing, so the dialog does not depend on this layer staying alive.
// Callers return right after this, which leaves the setup where it stopped until the title scene
// takes over.
void BattleLayer::showError(const std::string& message)
{
    // The dialog only answers with a target; the scene it is shown over serves.
    GDTAlert::show("エラー", message, "ＯＫ", "", Director::shared().runningScene(), [](Ref*) { errorRestart(); });
}

// 0 when no data is held, which battleDataResult treats as an unusable battle.
int BattleLayer::waveCount() const
{
    Array* waves = battleDat_ ? battleDat_->getArray("enemies") : nullptr;
    return waves ? static_cast<int>(waves->count()) : 0;
}

void BattleLayer::battleDataResult(Ref* result)
{
    // The subscription covers a single reply; dropping it first keeps any later reply away from
    // this handler.
    NotificationCenter::shared().removeObserver(this, GdtHttpRequest::kNotification);
    rapidjson::Document doc;
    std::string message;
    if (!ApiReply::read(result, doc, message)) return showError(message);
    auto battleDat = doc.FindMember("battleDat");
    auto battleId = doc.FindMember("battleId");
    // Without its data, an id to report under and a party there is no battle to fight.
    if (battleDat == doc.MemberEnd() || !battleDat->value.IsObject() || battleId == doc.MemberEnd() ||
        !battleId->value.IsNumber())
        return showError("バトルデータを読み込めませんでした。");
    GlobalConfig* config = GlobalConfig::sharedObject();
    // Runs before the party is looked up, so the lookup sees whatever the reply changed in the
    // config.
    config->updateUserInfo(doc);
    // The parsed document lives only for this call, so what the battle needs later is converted to
    // its own objects.
    battleDat_ = TKSutil::json2dict(battleDat->value);
    // The index is raised to 0 only to keep a negative one from becoming a huge size_t; the next
    // line still rejects it.
    Array* partyIds = records::arrayAt(config->party.get(), static_cast<size_t>(std::max(partyIdx_, 0)));
    if (partyIdx_ < 0 || !partyIds || waveCount() == 0) return showError("バトルデータを読み込めませんでした。");

    std::string bgm = battleDat_->getString("bgmFile");
    // The battle data's own track comes first and the default replaces an empty name. If neither
    // the file lookup nor GDTUtil::path finds the track, no music is started here.
    if (bgm.empty()) bgm = SoundManager::kBattleBGM;
    if (FileUtils::shared().isFileExist(bgm))
        SoundManager::sharedObject()->playBGM(bgm);
    else if (std::string path = GDTUtil::path(bgm); !path.empty())
        SoundManager::sharedObject()->playBGM(path);

    waveIndex_ = 0;
    turnCount_ = 0;
    results_.clear();
    // GetDouble accepts any JSON number, where GetInt would require one that is stored as a 32-bit
    // integer.
    battleId_ = engine::toInt32(battleId->value.GetDouble());
    // A missing member, or one that is not a boolean, counts as false.
    auto flag = [&](const char* key) {
        auto member = doc.FindMember(key);
        return member != doc.MemberEnd() && member->value.IsBool() && member->value.GetBool();
    };
    togetherBoss_ = flag("togetherBoss");
    raidBoss_ = flag("raidBoss");
    // Gives null for a missing member or one that is not an array, so the loaders below are called
    // with null in that case.
    auto list = [&](const char* key) -> Array* {
        auto member = doc.FindMember(key);
        return member != doc.MemberEnd() && member->value.IsArray() ? TKSutil::json2array(member->value) : nullptr;
    };
    for (auto& q : QuizData::loadArray(list("quizData"))) normal_.push_back(q);
    for (auto& q : QuizData::loadArray(list("hardQuiz"))) hard_.push_back(q);
    for (auto& m : Majority::loadArray(list("majority"))) majority_.push_back(m);
    // Comes last because the setup reads the waves and flags stored above, and the first wave
    // starts from inside it.
    setUpBattle();
}

void BattleLayer::setUpBattle()
{
    // Again: the scene this one replaced may have dropped the atlases when it left.
    SpriteFrameCache::shared().addSpriteFramesWithFile("battle_images.plist");
    SpriteFrameCache::shared().addSpriteFramesWithFile("GDT_images.plist");
    const Size w = win();
    background_ = Node::create();
    addChild(background_, -1);
    const std::string bgImage = battleDat_->getString("bgImage");
    Sprite* first = records::downloadedSprite(bgImage);
    first->setPosition({w.width / 2, w.height / 2});
    background_->addChild(first);
    // The second copy stands one picture width to the right, so the scroll between waves has
    // something to bring in.
    Sprite* second = records::downloadedSprite(bgImage);
    second->setPosition({w.width / 2 + first->contentSize().width, w.height / 2});
    background_->addChild(second);
    std::string left = bgImage;
    // The length test keeps size() − 4 from wrapping. "field.jpg" looks for "field_left.png";
    // other endings get no extra picture.
    if (left.size() >= 4 && left.compare(left.size() - 4, 4, ".jpg") == 0) {
        left.replace(left.size() - 4, 4, "_left.png");
        if (std::string path = GDTUtil::path(left); !path.empty()) {
            if (Sprite* sprite = Sprite::create(path)) {
                sprite->setAnchorPoint({0, 1});
                sprite->setPosition({0, w.height});
                // Tagged so that bgScroll can remove it once the start of the background has
                // passed.
                background_->addChild(sprite, 0, kLeftPictureTag);
            }
        }
    }
    // Needed before the party is loaded: members are added to partyLayer_, and the drop counter
    // hangs on feedbackLayer_.
    buildAreas();

    GlobalConfig* config = GlobalConfig::sharedObject();
    Array* partyIds = records::arrayAt(config->party.get(), static_cast<size_t>(partyIdx_));
    for (size_t i = 0; partyIds && i < partyIds->count() && party_.size() < kMaxSide; ++i) {
        const int id = records::intAt(partyIds, i);
        // Empty places are skipped without leaving a gap, so ids {5, 0, 7} fill slots 0 and 1.
        if (id <= 0) continue;
        if (Avator* member = Avator::loadFromId(id)) party_.push_back(member);
    }
    if (Member* support = config->getExtraMember(); support && support->getAvator()) {
        support_ = support->getAvator();
        // The support member is sure of a place: in a full party it replaces the last one.
        if (party_.size() >= kMaxSide) party_.pop_back();
        party_.push_back(support_);
    }
    // A party whose members no owned character matches has nobody to fight with.
    if (party_.empty() || (party_.size() == 1 && support_)) return showError("パーティーを読み込めませんでした。");
    for (auto& member : party_) member->side = Avator::kPlayerSide;
    // Comes before the organization power, so the two compound: 1000 hp with a 10 percent passive
    // becomes 1100, and 20 percent power then adds 220, not 200.
    applyPartyBonuses();
    // Entry 0 is a percentage of hp, entry 1 a percentage of attack, and entry 2 a number of skill
    // points, not a percentage.
    const std::array<float, 3> power = config->organizationPower();
    for (auto& member : party_) {
        // Beyond the left edge, from where cacheComplete walks the member in.
        member->setPosition({-200, w.height / 2});
        member->setupStatus(0);
        partyLayer_->addChild(member.get());
        member->maxHp = battle::saturatedAdd(member->maxHp, battle::saturatedFromDouble(std::floor(member->maxHp * power[0] / 100.0)));
        // Set again after the raise, so that the fight starts at full hp.
        member->hp = member->maxHp;
        member->attack = battle::saturatedAdd(member->attack, battle::saturatedFromDouble(std::floor(member->attack * power[1] / 100.0)));
        if (power[2] > 0) member->skillPointChange(static_cast<int>(power[2]));
        preloadEffects(member.get());
    }
    // The tallies start empty here, once per battle and not per wave, so they add up over all
    // waves.
    answerTimes_.clear();
    receiveDameges_.clear();
    attackDameges_.clear();
    skillUses_ = 0;
    maxCombo_ = 0;
    weaponSkillUses_ = 0;
    drawDropCounter();
    nextBattle();
}

void BattleLayer::applyPartyBonuses()
{
    for (auto& bearer : party_) {
        // A passive works for the whole party, its bearer included. Conditional ones are left out
        // of these permanent raises.
        for (PassiveSkill* skill : bearer->getAllPassive()) {
            if (!skill || skill->isConditional()) continue;
            if (skill->kind == "boutChance") boutChance_ = battle::saturatedAdd(boutChance_, skill->value);
            const bool damage = skill->kind == "memberDamegeUp";
            const bool hp = skill->kind == "memberHpUp";
            if (!damage && !hp) continue;
            for (auto& member : party_) {
                // For these two kinds value is a mask of attributes and value2 the percentage. A
                // member sharing several bits is still raised once per skill.
                if (!(member->attribute & skill->value)) continue;
                if (damage) {
                    // Each skill works on the already raised number: two of 10 percent take an
                    // attack of 1000 to 1100 and then 1210.
                    member->attack = battle::saturatedAdd(member->attack,
                                                          battle::saturatedFromDouble(std::floor(skill->value2 / 100.0 * member->attack)));
                } else {
                    member->maxHp = battle::saturatedAdd(member->maxHp,
                                                         battle::saturatedFromDouble(std::floor(skill->value2 / 100.0 * member->maxHp)));
                    member->hp = member->maxHp;
                }
            }
        }
    }
}

void BattleLayer::preloadEffects(Avator* fighter)
{
    Weapon* weapon = fighter->getWeapon();
    Array* effects = weapon ? weapon->hitEffects.get() : nullptr;
    for (size_t i = 0; effects && i < effects->count(); ++i) {
        const std::string name = records::textAt(records::arrayAt(effects, i), 0);
        // insert reports whether the name is new, so an effect shared by several weapons is loaded
        // once. The name is noted before its files are looked up, so one with missing files is not
        // tried again either.
        if (name.empty() || !preloaded_.insert(name).second) continue;
        const std::string data = GDTUtil::path(name + ".json");
        const std::string atlas = GDTUtil::path(name + ".atlas");
        if (!data.empty() && !atlas.empty()) {
            // The skeleton is let go at the end of this block; only what its creation leaves
            // loaded can be of use later.
            RefPtr<SkeletonNode> cached(SkeletonNode::create(data, atlas, 0.27f));
        }
    }
}

void BattleLayer::buildAreas()
{
    const Size w = win();
    const float cx = w.width / 2, cy = w.height / 2;
    partyLayer_ = Node::create();
    addChild(partyLayer_, kPartyLayerZ);
    enemyLayer_ = Node::create();
    addChild(enemyLayer_, kEnemyLayerZ);
    sight_ = records::frameSprite("battle_sight.png");
    sight_->setVisible(false);
    // Depth 100 lies above the slot depths, which end at 50, so the sight is drawn over the
    // enemies.
    enemyLayer_->addChild(sight_, 100);
    dropLayer_ = SpriteBatchNode::create("battle_images.png", kMaxDropSprites);
    // The batch node may fail to be created; dropLayer_ is then null, and code that adds drops has
    // to allow for it.
    if (dropLayer_) addChild(dropLayer_, kDropLayerZ);
    // Starts fully transparent, so it darkens nothing until its opacity is raised.
    dimLayer_ = LayerColor::create(Color4B{0, 0, 0, 0});
    addChild(dimLayer_, kDimLayerZ);

    questionArea_ = Node::create();
    // The area starts 400 above its place. Its children are laid out as if it stood at the origin,
    // so moving this one node brings the whole board in.
    questionArea_->setPosition({0, 400});
    questionArea_->setCascadeOpacityEnabled(true);
    addChild(questionArea_, kQuestionAreaZ);
    Sprite* board = records::frameSprite("battle_question_area.png");
    board->setPosition({cx, cy + 100});
    questionArea_->addChild(board);
    questionLabel_ = Label::create("", kFont, 27, Size{600, 300}, TextHAlignment::Left, TextVAlignment::Top);
    // Labels can come back null, so each is checked before use; the members then stay null for
    // later code too.
    if (questionLabel_) {
        questionLabel_->setColor({0, 0, 0});
        questionLabel_->setPosition({cx + 50, cy + 50});
        questionArea_->addChild(questionLabel_);
    }
    accuracyLabel_ = Label::create("", kFont, 22, Size{200, 30}, TextHAlignment::Left, TextVAlignment::Top);
    if (accuracyLabel_) {
        accuracyLabel_->setColor({0, 0, 0});
        accuracyLabel_->setPosition({cx + 230, cy + 10});
        questionArea_->addChild(accuracyLabel_);
    }
    Sprite* timerBase = records::frameSprite("question_timer_base.png");
    timerBase->setPosition({cx, cy + 240});
    questionArea_->addChild(timerBase);
    timerBar_ = ProgressTimer::create(records::frameSprite("question_timer_guage.png"));
    timerBar_->setType(ProgressTimer::Type::Bar);
    // The midpoint on the left edge and a change rate in x alone make the bar shrink towards the
    // left.
    timerBar_->setMidpoint({0, 0.5f});
    timerBar_->setBarChangeRate({1, 0});
    timerBar_->setPercentage(100);
    timerBar_->setPosition({cx, cy + 240});
    questionArea_->addChild(timerBar_);
    Sprite* colon = records::frameSprite("question_time_colon.png");
    colon->setPosition({cx, cy + 270});
    questionArea_->addChild(colon);
    timerDigits_ = Node::create();
    timerDigits_->setPosition({cx, cy + 270});
    questionArea_->addChild(timerDigits_);

    sortArea_ = Node::create();
    sortArea_->setCascadeOpacityEnabled(true);
    // Hidden in two ways: showing the strip takes both setVisible(true) and a raised opacity.
    sortArea_->setVisible(false);
    sortArea_->setOpacity(0);
    addChild(sortArea_, kSortAreaZ);
    Sprite* strip = records::frameSprite("question_sortarea.png");
    strip->setPosition({cx, cy - 70});
    strip->setTag(kOrderStripTag);
    sortArea_->addChild(strip);
    orderStrip_ = strip;

    cardLayer_ = Node::create();
    cardLayer_->setVisible(false);
    addChild(cardLayer_, kCardLayerZ);
    for (int i = 0; i < 4; ++i) {
        Sprite* card = records::frameSprite("battle_genreframe.png");
        card->setCascadeOpacityEnabled(true);
        // With a height of 640 the four cards stand at y = 515, 385, 255 and 125.
        card->setPosition({cx, w.height - 125 - 130.0f * i});
        Sprite* genre = records::frameSprite("battle_genre_life.png");
        genre->setPosition({205, 55});
        // The genre and attribute pictures are placeholders under fixed tags, by which they can be
        // found and changed when a card is used.
        card->addChild(genre, 0, kGenreTag);
        Sprite* attribute = records::frameSprite("attribute_0.png");
        attribute->setPosition({48, 57});
        attribute->setScale(1.3f);
        card->addChild(attribute, 0, kCardAttributeTag);
        cardLayer_->addChild(card);
        cards_.push_back(card);
    }

    feedbackLayer_ = Node::create();
    addChild(feedbackLayer_, kFeedbackLayerZ);
    Sprite* dropMenu = records::frameSprite("battle_dropmenu.png");
    dropMenu->setPosition({cx - 10, w.height - 20});
    feedbackLayer_->addChild(dropMenu);
    dropIcon_ = records::frameSprite("battle_drop_treasure.png");
    dropIcon_->setPosition({cx - 50, w.height - 20});
    feedbackLayer_->addChild(dropIcon_);
    Sprite* diagram = records::frameSprite("battle_diagram.png");
    diagram->setPosition({w.width - 58, w.height - 58});
    feedbackLayer_->addChild(diagram);
    menuButton_ = records::frameSprite("battle_menu.png");
    menuButton_->setPosition({40, w.height - 40});
    feedbackLayer_->addChild(menuButton_);

    answerArea_ = Node::create();
    // Starts 250 below its place, the counterpart of the question area above; the buttons come in
    // when this node moves.
    answerArea_->setPosition({0, -250});
    addChild(answerArea_, kAnswerAreaZ);
    okButton_ = records::frameSprite("question_ok.png");
    okButton_->setPosition({cx + 430, 60});
    answerArea_->addChild(okButton_, 0, kOkTag);
    retryButton_ = records::frameSprite("question_retry.png");
    retryButton_->setPosition({cx + 430, 170});
    answerArea_->addChild(retryButton_, 0, kRetryTag);
    for (int i = 0; i < 4; ++i) {
        Sprite* button = records::frameSprite("battle_answer_area.png");
        button->setCascadeOpacityEnabled(true);
        Label* label = Label::create("", kFont, 22, Size{335, 60}, TextHAlignment::Center, TextVAlignment::Center);
        if (label) {
            label->setPosition({167, 25});
            button->addChild(label);
        }
        answerArea_->addChild(button);
        answerButtons_.push_back(button);
        // Stored even when null, so that index i means the same button in both lists.
        answerLabels_.push_back(label);
    }
    topLayer_ = Node::create();
    addChild(topLayer_, kTopLayerZ);
}

void BattleLayer::drawDropCounter()
{
    const Size w = win();
    // The counter is rebuilt rather than changed, so the old digits must go first or they would
    // show through the new ones.
    if (dropCounter_) dropCounter_->removeFromParent();
    dropCounter_ = Node::create();
    feedbackLayer_->addChild(dropCounter_, 2100);
    TKSutil::addNumStr(dropCounter_, dropsShown_, "border_red_%c.png", {w.width / 2 + 20, w.height - 20}, 26, 1, 0,
                       TKSutil::kAlignLeft);
}

void BattleLayer::nextBattle()
{
    const Size w = win();
    const float s = speed();
    topLayer_->removeAllChildren();
    waveTurn_ = 0;
    // True for the last wave, so a battle with a single wave opens with the warning at once.
    if (waveIndex_ + 1 == waveCount()) {
        SoundManager::sharedObject()->playSE(SoundManager::kWarning);
        SpriteBatchNode* banner = SpriteBatchNode::create("battle_images.png", 3);
        // If the batch node cannot be created, a plain node carries the stripes instead.
        Node* holder = banner ? static_cast<Node*>(banner) : Node::create();
        holder->setCascadeOpacityEnabled(true);
        for (int i = 0; i < 3; ++i) {
            Sprite* stripe = records::frameSprite("battle_warning.png");
            stripe->setPosition({778.0f * i, w.height / 2 - 150});
            holder->addChild(stripe);
        }
        // The move covers exactly one stripe width of 778. The fade ends at 2.3 × s, the moment
        // the title's sequence ends and clears this layer.
        holder->runAction(Spawn::create({MoveBy::create(s * 2.5f, {-778, 0}),
                                         Sequence::create({DelayTime::create(s * 2), FadeOut::create(s * 0.3f)})}));
        topLayer_->addChild(holder);
    } else {
        SoundManager::sharedObject()->playSE(SoundManager::kStageNext);
    }
    Sprite* title = records::frameSprite("battle_title.png");
    title->setCascadeOpacityEnabled(true);
    title->setPosition({w.width / 2, w.height / 2});
    TKSutil::addStrImg(title, std::to_string(waveIndex_ + 1), "battle_title_%c.png", {630, 63}, 0, 1, 0,
                       TKSutil::kAlignLeft);
    TKSutil::addStrImg(title, std::to_string(waveCount()), "battle_title_%c.png", {750, 63}, 0, 1, 0,
                       TKSutil::kAlignLeft);
    title->setScale(0, 0.01f);
    // The steps add up to 2.3 × s, or 1.15 s at speed 0.5. The chain to the next stage hangs on
    // the final call, so removing the title early would stop the battle.
    title->runAction(Sequence::create({
        DelayTime::create(0.2f * s),
        ScaleTo::create(0.2f * s, 1, 0.01f),
        ScaleTo::create(0.3f * s, 1, 1),
        DelayTime::create(s),
        ScaleTo::create(0.3f * s, 1, 0.01f),
        ScaleTo::create(0.2f * s, 0, 0.01f),
        ScaleTo::create(0.1f * s, 0, 0),
        CallFunc::create([this] { nextBattleLabelEnd(); }),
    }));
    topLayer_->addChild(title);
    // In the first wave the party has no pictures yet; nextBattleLabelEnd sets them up. From the
    // second on it runs in place while the background moves.
    if (waveIndex_ > 0) {
        for (auto& member : party_)
            if (!member->dead) member->actionStart("run");
        schedule("bgScroll", [this](float dt) { bgScroll(dt); });
    }
}

void BattleLayer::bgScroll(float dt)
{
    // 0.5 is exact in binary, so the comparison is reliable. Over the title's time the background
    // moves about 1610 points at speed 1 and about 1207 at 0.5, enough to wrap once in either
    // case.
    const float rate = speed() == 0.5f ? 1050.0f : 700.0f;
    background_->setPosition({background_->position().x - rate * dt, background_->position().y});
    if (background_->position().x < -1136) {
        background_->removeChildByTag(kLeftPictureTag);
        // Going back to 0 after 1136 looks unbroken when the picture is 1136 wide, as the second
        // copy then stands where the first began.
        background_->setPosition({0, background_->position().y});
    }
}

void BattleLayer::nextBattleLabelEnd()
{
    topLayer_->removeAllChildren();
    if (waveIndex_ == 0) {
        for (size_t i = 0; i < party_.size(); ++i) {
            Avator* member = party_[i].get();
            // The tag is the index in party_, in line with the slot that gives position and depth.
            member->setTag(static_cast<int>(i));
            partyLayer_->reorderChild(member, battleSlotDepth(i));
            member->setupImage();
            member->actionStart("run");
            // Only the size is set; the sign of scaleX is kept, because it holds the direction the
            // figure faces.
            if (member->skeleton()) member->skeleton()->setScale(member->skeleton()->scaleX() < 0 ? -0.27f : 0.27f, 0.27f);
            if (member->accessorySkeleton())
                member->accessorySkeleton()->setScale(member->accessorySkeleton()->scaleX() < 0 ? -0.27f : 0.27f, 0.27f);
        }
    } else {
        for (auto& member : party_)
            if (!member->dead) member->actionStart("idle");
        unschedule("bgScroll");
    }
    const Size w = win();
    Array* wave = records::arrayAt(battleDat_->getArray("enemies"), static_cast<size_t>(waveIndex_));
    for (size_t j = 0; wave && j < wave->count() && enemies_.size() < kMaxSide; ++j) {
        RefPtr<Avator> enemy(Avator::load(records::arrayAt(wave, j)));
        if (!enemy) continue;
        // j counts records while the slot counts enemies that loaded, so a record that yields no
        // fighter leaves no gap on the field.
        const size_t slot = enemies_.size();
        enemy->side = Avator::kEnemySide;
        preloadEffects(enemy.get());
        // The id becomes slot + 1, which makes it unique within the wave and above 0, as
        // selectTarget expects of a locked enemy.
        enemy->id = static_cast<int>(slot) + 1;
        enemy->setTag(static_cast<int>(slot));
        // Beyond the right edge, from where cacheComplete walks the enemy in.
        enemy->setPosition({w.width + 200, w.height / 2});
        enemy->setupImage();
        enemy->setupStatus(togetherBoss_ ? 1 : 0);
        enemy->actionStart("run");
        if (enemy->skeleton()) enemy->skeleton()->setScale(enemy->skeleton()->scaleX() < 0 ? -0.27f : 0.27f, 0.27f);
        enemyLayer_->addChild(enemy.get(), battleSlotDepth(slot));
        if (enemy->statusPlate()) enemy->statusPlate()->updateHp(static_cast<float>(battle::hpPercent(enemy->hp, enemy->maxHp)), true);
        enemies_.push_back(enemy);
    }
    // A fixed pause that does not shrink with the battle speed.
    scheduleOnce("cacheComplete", [this](float) { cacheComplete(); }, 0.1f);
}

void BattleLayer::cacheComplete()
{
    const float s = speed();
    // The callback keeps a plain pointer: the fighter runs this action itself, and a counted
    // reference would make it hold itself.
    auto walkIn = [s](Avator* fighter, Vec2 to) {
        fighter->runAction(Sequence::create({MoveTo::create(s, to), CallFunc::create([fighter] { fighter->actionStart("idle"); })}));
    };
    // In later waves the party already stands in its slots, so only the enemies walk in.
    if (waveIndex_ == 0)
        for (size_t i = 0; i < party_.size(); ++i) walkIn(party_[i].get(), battleSlotPosition(Avator::kPlayerSide, i, false));
    for (size_t j = 0; j < enemies_.size(); ++j)
        walkIn(enemies_[j].get(), battleSlotPosition(Avator::kEnemySide, j, togetherBoss_));
    // The walk takes s and the turn starts at 1.2 × s, so at speed 0.5 the fighters arrive at 0.5
    // s and the first turn begins at 0.6 s.
    scheduleOnce("firstTurn", [this](float) { nextTurn(); }, s * 1.2f);
}

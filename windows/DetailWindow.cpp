/*
 * Shows one character or weapon with its picture, numbers and skills, and can switch between a
 * weapon and its carrier. Both create functions end in init, which sets the view and calls
 * loadStatus; that method throws away all children and builds the view chosen by view_ anew.
 * ready_ is false from the rebuild until its fade action has finished, and touches are swallowed
 * without effect in that time. base_ and close_ are plain pointers to children, valid only until
 * the next rebuild, while avator_ and weapon_ hold references across it.
 */
#include "windows/DetailWindow.h"

#include "engine/ClippingNode.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchArea.h"
#include "engine/TouchDispatcher.h"
#include "engine/actions/Actions.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"
#include "records/RecordImages.h"
#include "records/Weapon.h"
#include "script/util/TKSutil.h"
#include "widgets/Medal.h"

#include <algorithm>

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/MTLmr3m.ttf";
// Both rows of marks have this many places.
constexpr int kMarks = 4;

Sprite* addFrame(Node* parent, const std::string& name, Vec2 position, int z = 0)
{
    Sprite* sprite = records::frameSprite(name);
    sprite->setPosition(position);
    parent->addChild(sprite, z);
    return sprite;
}

void addText(Node* parent, const std::string& text, Size box, Vec2 position, const Color3B& color)
{
    if (Label* label = Label::create(text, kFont, 22, box, TextHAlignment::Left, TextVAlignment::Center)) {
        label->setColor(color);
        label->setPosition(position);
        parent->addChild(label);
    }
}

// Draws the number right-aligned, so last is the position of its final digit and longer numbers
// grow to the left.
void addDigits(Node* parent, int number, const char* format, Vec2 last, int width)
{
    TKSutil::addNumStr(parent, number, format, last, width, 1.0f, Node::kNoTag, TKSutil::kAlignRight);
}

} // namespace

DetailWindow* DetailWindow::create(Avator* avator)
{
    if (!avator) return nullptr;
    auto* window = new DetailWindow();
    window->autorelease();
    window->setAvator(avator);
    // May be null for a character without a weapon; the character view then leaves out the medal
    // and its level.
    window->setWeapon(avator->getWeapon());
    window->init(0);
    return window;
}

DetailWindow* DetailWindow::create(Weapon* weapon)
{
    if (!weapon) return nullptr;
    auto* window = new DetailWindow();
    window->autorelease();
    window->setWeapon(weapon);
    window->init(1);
    return window;
}

void DetailWindow::init(int view)
{
    // The atlas has to be loaded first, since loadStatus looks up its frames by name.
    SpriteFrameCache::shared().addSpriteFramesWithFile("detail_images.plist");
    view_ = view;
    setCascadeOpacityEnabled(true);
    loadStatus();
    // The window starts transparent; the fade queued by loadStatus brings it up to 255.
    setOpacity(0);
}

void DetailWindow::loadStatus()
{
    ready_ = false;
    // Stops a fade still under way, whose final callback would otherwise set ready_ in the middle
    // of the new one.
    stopAllActions();
    removeAllChildren();
    const Size screen = Director::shared().visibleSize();
    setContentSize(screen);

    // The backdrop is a picture file of the application, not an atlas frame.
    Sprite* back = Sprite::create("detail_back.png");
    // A missing picture is replaced by an empty sprite, so the lines below need no null case.
    if (!back) back = Sprite::create();
    back->setPosition({screen.width / 2, screen.height / 2});
    addChild(back);
    Sprite* base = records::frameSprite("GDT_detailbase.png");
    base->setPosition({screen.width / 2 + 240, 405});
    base->setCascadeOpacityEnabled(true);
    addChild(base, 1);
    base_ = base;

    // The weapon view needs a weapon. If there is none but a character is known, view_ is set back
    // to 0, so that touchBegan judges the medal by the view really shown.
    if (view_ == 1 && weapon_) {
        buildWeaponView(screen.width);
    } else if (avator_) {
        view_ = 0;
        buildAvatorView(screen.width, screen.height);
    }

    addFrame(this, "GDT_detail_deco.png", {screen.width / 2, screen.height - 24.5f}, 2)->setFlipY(true);
    addFrame(this, "GDT_detail_deco.png", {screen.width / 2, 24.5f}, 2);
    // The close button is added last and at z 5, above the medal at z 3.
    close_ = addFrame(base_, "GDT_closebutton.png", {383, 308}, 5);

    // Touches are enabled only by the callback after the fade, through start().
    runAction(Sequence::create({FadeTo::create(kFadeTime, 255), CallFunc::create([this] { start(); }, this)}));
}

// Fills the part of the panel that both views share; positions are relative to base_. Stars run
// from right to left: rarity 3 puts them at x 177, 156 and 135, a rarity of 9 is cut to five and a
// negative one draws none.
void DetailWindow::addCommonStatus(int attribute, const std::string& name, int rarity, int level, int hp, int attack)
{
    addFrame(base_, "attribute_" + std::to_string(attribute) + ".png", {37, 309});
    addText(base_, name, {280, 30}, {226, 312}, Color3B::white());
    // Rarities come from the server; a few stars are all the panel holds.
    for (int i = 0; i < std::clamp(rarity, 0, 5); ++i) addFrame(base_, "GDT_star.png", {177.0f - 21 * i, 231})->setScale(0.2f);
    addDigits(base_, level, "training_num_%c.png", {179, 197}, 14);
    addDigits(base_, hp, "training_num_%c.png", {179, 153}, 14);
    addDigits(base_, attack, "training_num_%c.png", {179, 121}, 14);
}

// Draws a row of over-limit marks and below it a row of awakening marks, the reached ones lit and
// the rest dim. awakeMarks limits the second row: with 3 places and an awakeCount of 1, one is
// lit, two are dim and the fourth place stays empty.
void DetailWindow::addMarks(int overLimit, int awakeCount, int awakeMarks)
{
    for (int i = 0; i < kMarks; ++i) {
        const float x = 83.0f + 30 * i;
        addFrame(base_, i < overLimit ? "training_overlimit_icon.png" : "training_overlimit_icon_disabled.png", {x, 70});
        if (i < awakeMarks)
            addFrame(base_, i < awakeCount ? "training_awake_icon.png" : "training_awake_icon_disabled.png", {x, 30})
                ->setScale(0.8f);
    }
}

void DetailWindow::buildWeaponView(float width)
{
    Weapon& weapon = *weapon_;
    // The standing picture is downloaded content: without it the window still opens.
    Sprite* picture = records::downloadedSprite(weapon.imageName + "_ST.png");
    // Half the picture's own height as y puts its lower edge on the bottom of the screen, whatever
    // its size.
    picture->setPosition({width / 2 - 240, picture->contentSize().height / 2});
    addChild(picture, 0);

    addFrame(base_, "GDT_detail_avator.png", {298, 261});
    addCommonStatus(weapon.attribute, weapon.name, weapon.rarity, weapon.level, weapon.hp, weapon.attack);
    // A weapon shows one awakening place for each passive it has, at most kMarks; a character gets
    // all four.
    addMarks(weapon.overLimit, weapon.awakeCount, static_cast<int>(weapon.passives.size()));

    // The carrier is looked up by id each time the view is built. With nobody carrying the weapon,
    // or a carrier no longer found, no medal is added and so there is nothing to tap for a switch.
    if (Avator* carrier = weapon.equippedBy > 0 ? Avator::loadFromId(weapon.equippedBy) : nullptr) {
        addDigits(base_, carrier->level, "training_num_%c.png", {392, 230}, 14);
        Medal* medal = Medal::createWithAvator(carrier, true, true);
        medal->setScale(0.77f);
        medal->setPosition({324, 103});
        // touchBegan finds the medal in either view by this tag.
        base_->addChild(medal, 3, kMedalTag);
    }

    addFrame(base_, "GDT_detail_weaponskill.png", {200, -10});
    const std::vector<std::string> texts = weapon.skillText();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Each skill line sits 49 below the one before: −62, −111, −160.
        Sprite* frame = addFrame(base_, "GDT_detail_skillframe_weapon.png", {213, -62.0f - 49 * static_cast<float>(i)});
        frame->setCascadeOpacityEnabled(true);
        addText(frame, texts[i], {390, 30}, {200, 25}, Color3B::black());
        // Skills unlock in order, one per awakening: with an awakeCount of 1 the first is open and
        // those from the second on get the lock.
        if (static_cast<int>(i) >= weapon.awakeCount) addFrame(frame, "GDT_detail_skilllock.png", {207, 21.5f}, 1);
    }
}

void DetailWindow::buildAvatorView(float width, float height)
{
    Avator& avator = *avator_;
    // Clips the figure to the left half of the screen, so wide artwork does not reach under the
    // panel.
    ClippingNode* clip = ClippingNode::create(Rect{0, 0, width / 2 - 1, height});
    addChild(clip, 0);
    // The figure is a clone because it is scaled, moved and made a child here; the record in
    // avator_ stays free of that and survives the removal of the children.
    Avator* figure = avator.clone();
    figure->setupImage();
    figure->setScale(0.5f);
    figure->setPosition({width / 2 - 260, 100});
    clip->addChild(figure);

    addFrame(base_, "GDT_detail_weapon.png", {298, 261});
    addCommonStatus(avator.attribute, avator.name, avator.rarity, avator.level, avator.hp, avator.attack);
    addMarks(avator.overLimit, avator.awakeCount, kMarks);

    if (weapon_) {
        addDigits(base_, weapon_->level, "training_num_%c.png", {392, 230}, 14);
        Medal* medal = Medal::createWithWeapon(weapon_.get());
        medal->setScale(0.77f);
        medal->setPosition({324, 103});
        base_->addChild(medal, 3, kMedalTag);
    }

    addFrame(base_, "GDT_detail_active_skill.png", {200, -10});
    Sprite* skill = addFrame(base_, "GDT_detail_skillframe.png", {213, -62});
    skill->setCascadeOpacityEnabled(true);
    if (Label* label = Label::create(avator.skillText(), kFont, 22, {320, 60}, TextHAlignment::Left, TextVAlignment::Center)) {
        label->setColor(Color3B::black());
        label->setPosition({170, 40});
        skill->addChild(label);
    }
    Sprite* points = addFrame(base_, "GDT_detail_skillpoint.png", {393, -62});
    points->setCascadeOpacityEnabled(true);
    addDigits(points, avator.skillPointMax, "boss_num_%c.png", {62, 40}, 25);

    // Only the first passive has a place in the panel; without any, its heading is left out as
    // well.
    if (!avator.passives.empty()) {
        addFrame(base_, "GDT_detail_passiveskill.png", {213, -115});
        Sprite* passive = addFrame(base_, "GDT_detail_skillframe.png", {213, -167});
        passive->setCascadeOpacityEnabled(true);
        if (Label* label = Label::create(avator.passives.front()->toString(), kFont, 22, {390, 60}, TextHAlignment::Left,
                                         TextVAlignment::Center)) {
            label->setColor(Color3B::black());
            label->setPosition({200, 40});
            passive->addChild(label);
        }
    }
}

void DetailWindow::onEnter()
{
    Node::onEnter();
    if (!registered_) {
        // raised is read only at this moment, so changing it while the window is registered has no
        // effect. Lower numbers are served first, which puts −13000 ahead of −9000.
        TouchDispatcher::shared().addTargetedDelegate(this, raised ? kRaisedPriority : kPriority, true);
        registered_ = true;
    }
}

void DetailWindow::onExit()
{
    if (registered_) {
        TouchDispatcher::shared().removeDelegate(static_cast<TargetedTouchDelegate*>(this));
        registered_ = false;
    }
    Node::onExit();
}

bool DetailWindow::touchBegan(Touch* touch)
{
    // The touch is claimed even when nothing reacts, so that the screen below stays blocked while
    // the window is open.
    if (!ready_) return true;
    Node* medal = base_ ? base_->childByTag(kMedalTag) : nullptr;
    if (medal && nodeContainsTouch(*medal, *touch)) {
        if (view_ == 1) {
            // The carrier as the player owns it now; a record that has gone opens nothing.
            Avator* carrier = weapon_ && weapon_->equippedBy > 0 ? Avator::loadFromId(weapon_->equippedBy) : nullptr;
            if (!carrier) return true;
            // weapon_ is kept as it is, so the character view shows the weapon the player came
            // from and its medal leads back to it.
            setAvator(carrier);
            view_ = 0;
        } else {
            if (!weapon_) return true;
            view_ = 1;
        }
        // This removes the tapped medal along with all other children, so the pointer to it must
        // not be used afterwards.
        loadStatus();
        return true;
    }
    if (close_ && nodeContainsTouch(*close_, *touch)) {
        // Blocks further touches during the fade-out, so neither a second close nor a switch can
        // start before end() removes the window.
        ready_ = false;
        runAction(Sequence::create({FadeTo::create(kFadeTime, 0), CallFunc::create([this] { end(); }, this)}));
    }
    return true;
}

/*
 * Plays a short cut-in over the battle: dark bands, particles, the skill picture crossing the
 * upper band and a running copy of the user crossing below. Everything is started in build() and
 * runs in parallel; the node's own fade sequence alone decides when it ends, after which the node
 * removes itself and calls the action with the user.
 */
#include "battle/SkillCutIn.h"

#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/actions/Actions.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"
#include "state/GlobalConfig.h"

using namespace engine;

SkillCutIn* SkillCutIn::create(Avator* user, Action action)
{
    auto* cutIn = makeAutoreleased<SkillCutIn>();
    cutIn->user_ = user;
    cutIn->action_ = std::move(action);
    cutIn->build();
    return cutIn;
}

void SkillCutIn::build()
{
    const Size w = Director::shared().winSize();
    // This factor multiplies every duration below, so a larger value makes the cut-in slower.
    const float s = GlobalConfig::sharedObject()->battleSpeed;
    const bool party = user_->side == Avator::kPlayerSide;
    // Without cascading, the fades on this node would leave its children at full opacity.
    setCascadeOpacityEnabled(true);
    LayerColor* bottom = LayerColor::create(Color4B{0, 0, 0, 255}, w.width, 120);
    addChild(bottom);
    LayerColor* top = LayerColor::create(Color4B{0, 0, 0, 255}, w.width, 120);
    top->setPosition({0, w.height - 120});
    addChild(top);
    LayerColor* middle = LayerColor::create(Color4B{0, 0, 0, 153}, w.width, w.height - 240);
    middle->setPosition({0, 120});
    addChild(middle);
    if (ParticleSystem* particles = ParticleSystem::create("SP_skill.plist")) {
        particles->setPosition({w.width / 2 + (party ? 150.0f : -150.0f), w.height / 2});
        // Effects for the opposing side are mirrored and placed left of the centre instead of
        // right.
        if (!party) particles->setScaleX(-1);
        addChild(particles);
    }
    // The picture is optional: with no path for it, the cut-in runs without one.
    if (std::string path = GDTUtil::path(user_->imageName + "_skill.png"); !path.empty()) {
        if (Sprite* picture = Sprite::create(path)) {
            picture->setPosition({-900, w.height - 60});
            picture->runAction(Sequence::create({
                EaseOut::create(MoveTo::create(s * 0.3f, {w.width / 2 - 40, w.height - 60}), 2),
                MoveTo::create(s * 1.1f, {w.width / 2 + 40, w.height - 60}),
                EaseIn::create(MoveTo::create(s * 0.3f, {w.width + 900, w.height - 60}), 2),
            }));
            addChild(picture);
        }
    }
    if (Avator* copy = user_->clone()) {
        copy->side = user_->side;
        copy->setupImage();
        copy->setScale(0.5f);
        copy->actionStart("run");
        copy->setPosition({party ? -400.0f : w.width + 400, 120});
        copy->runAction(Sequence::create({
            EaseOut::create(MoveTo::create(s, {party ? w.width / 2 + 170 : w.width / 2 - 170, 120}), 4),
            EaseIn::create(MoveTo::create(s * 0.7f, {party ? w.width + 300 : -300.0f, 120}), 2),
        }));
        addChild(copy);
    }
    setOpacity(0);
    // With a factor of 1 this lasts 0.3 + 1.2 + 0.3 = 1.8 seconds, while the picture and the
    // runner each need 1.7, so both are off screen before the node goes.
    runAction(Sequence::create({FadeIn::create(s * 0.3f), DelayTime::create(s * 1.2f), FadeOut::create(s * 0.3f),
                                CallFunc::create([this] { cutInEnd(); })}));
}

void SkillCutIn::cutInEnd()
{
    if (ended_) return;
    ended_ = true;
    // Removal may drop the last other reference to this node. Holding one, and moving the action
    // out first, lets the action run after the cut-in has left the scene.
    RefPtr<SkillCutIn> hold(this);
    Action action = std::move(action_);
    RefPtr<Avator> user = user_;
    removeFromParent();
    if (action) action(user.get());
}

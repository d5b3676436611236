#include "tests/records/RecordsFixture.h"

#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "engine/spine/SkeletonNode.h"
#include "records/Accessory.h"
#include "records/Avator.h"
#include "records/GDTUtil.h"

#include <filesystem>
#include <utility>

namespace {

class AvatorPresentationTest : public RecordFixture {
protected:
    // A master character carrying a master weapon, as the sample content ships them.
    Avator* sampleCharacter(int characterKey, int weaponKey, int side = Avator::kPlayerSide)
    {
        engine::Dictionary* avators = parseObject(sampleFile("serve/GDT/GDT_avator.json"));
        engine::Dictionary* weapons = parseObject(sampleFile("serve/GDT/GDT_weapon.json"));
        engine::Array* data = avators->getArray(std::to_string(characterKey));
        EXPECT_TRUE(data);
        if (!data) return Avator::create();
        data = data->copy();
        if (engine::Array* weapon = weapons->getArray(std::to_string(weaponKey))) {
            data->removeAt(22);
            data->insert(22, weapon);
        }
        Avator* a = Avator::load(data);
        a->side = side;
        stage->addChild(a);
        return a;
    }
};

} // namespace

// The skeleton faces the enemies, idles, and gets the weapon's picture and pose one frame later.
TEST_F(AvatorPresentationTest, SetupImageBuildsTheSkeletonWithItsWeapon)
{
    Avator* a = sampleCharacter(1, 101);
    a->setupImage();
    engine::SkeletonNode* skeleton = a->skeleton();
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->parent(), a);
    EXPECT_EQ(skeleton->zOrder(), 100);
    EXPECT_EQ(skeleton->scaleX(), -1);
    ASSERT_TRUE(skeleton->current(0));
    EXPECT_EQ(skeleton->current(0)->animationName(), "idle");
    EXPECT_TRUE(skeleton->current(0)->loop());
    EXPECT_FLOAT_EQ(skeleton->current(0)->mixDuration(), 0.2f);
    EXPECT_FLOAT_EQ(skeleton->setAnimation(0, "idle", true)->mixDuration(), 0.2f);
    EXPECT_EQ(skeleton->current(1), nullptr);
    EXPECT_EQ(a->accessorySkeleton(), nullptr);

    step(1.0f / 60);
    ASSERT_TRUE(skeleton->current(1));
    EXPECT_EQ(skeleton->current(1)->animationName(), a->getWeapon()->attackAnimation);
    EXPECT_EQ(a->motionName, "move");
    EXPECT_EQ(a->attackAnimation, "attack_slash_01");

    // Without a weapon: the default moves and no pose.
    Avator* bare = sampleCharacter(2, 0, Avator::kEnemySide);
    bare->setupImage();
    step(1.0f / 60);
    ASSERT_TRUE(bare->skeleton());
    EXPECT_EQ(bare->skeleton()->scaleX(), 1);
    EXPECT_EQ(bare->skeleton()->current(1), nullptr);
    EXPECT_EQ(bare->motionName, "move");

    // An accessory idles above the character, mirrored with it, mixing the same way.
    Avator* adorned = sampleCharacter(1, 0);
    adorned->setAccessory(Accessory::load(parseArray(R"([1, 5, "charm", "acc_charm_001", "g", ""])")));
    adorned->setupImage();
    engine::SkeletonNode* accessory = adorned->accessorySkeleton();
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->parent(), adorned);
    EXPECT_EQ(accessory->zOrder(), 120);
    EXPECT_EQ(adorned->skeleton()->zOrder(), 100);
    EXPECT_EQ(accessory->scaleX(), -1);
    ASSERT_TRUE(accessory->current(0));
    EXPECT_EQ(accessory->current(0)->animationName(), "idle");
    EXPECT_TRUE(accessory->current(0)->loop());
    EXPECT_FLOAT_EQ(accessory->current(0)->mixDuration(), 0.2f);

    // A character whose files are missing has no skeleton, and nothing fails.
    Avator* ghost = Avator::create();
    ghost->imageName = "../GDT/sd_pellunor_001";
    stage->addChild(ghost);
    ghost->setupImage();
    step(1.0f / 60);
    EXPECT_EQ(ghost->skeleton(), nullptr);
}

// Attack steps end where the battle waits for them: idle, facing the enemies, state 0.
TEST_F(AvatorPresentationTest, AttackStepsEndIdle)
{
    player.speed = 0.5f;
    Avator* a = sampleCharacter(1, 0);
    a->setupImage();
    step(1.0f / 60);
    a->homePosition = {100, 50};
    a->setPosition({600, 50});
    a->actionState = Avator::kAttacking;
    a->actionStart("run");
    EXPECT_EQ(a->skeleton()->current(0)->animationName(), "run");

    a->attackMoveEnd();
    ASSERT_TRUE(a->skeleton()->current(1));
    EXPECT_EQ(a->skeleton()->current(1)->animationName(), "attack_slash_01");
    int frames = 0;
    while (a->skeleton()->scaleX() < 0 && frames < 600) step(1.0f / 60), ++frames;
    EXPECT_LT(frames, 600);
    EXPECT_EQ(a->skeleton()->scaleX(), 1); // turned towards home
    EXPECT_EQ(a->actionState, Avator::kAttacking);
    step(1.0f / 60, 18); // 0.25 s at speed 0.5 is the walk back
    EXPECT_EQ(a->position(), engine::Vec2(100, 50));
    EXPECT_EQ(a->actionState, Avator::kIdle);
    EXPECT_EQ(a->skeleton()->scaleX(), -1);
    EXPECT_EQ(a->skeleton()->current(0)->animationName(), "idle");

    a->actionState = Avator::kAttacking;
    a->attackThrow(nullptr);
    for (frames = 0; a->actionState != Avator::kIdle && frames < 600; ++frames) step(1.0f / 60);
    EXPECT_LT(frames, 600);

    // An animation the skeleton lacks ends the attack at once instead of stalling the turn.
    a->attackAnimation = "no_such_attack";
    a->actionState = Avator::kAttacking;
    a->attackDelayEnd();
    EXPECT_EQ(a->actionState, Avator::kIdle);
}

// A listener left on the skeleton does nothing once its character is gone.
TEST_F(AvatorPresentationTest, ListenersOutlivingTheCharacterDoNothing)
{
    engine::RefPtr<engine::SkeletonNode> skeleton;
    engine::spine::TrackEntryPtr attack;
    {
        Avator* a = sampleCharacter(1, 0);
        a->setupImage();
        skeleton = a->skeleton();
        a->attackDelayEnd();
        attack = skeleton->current(1);
        a->removeFromParent();
        engine::AutoreleasePool::drain();
    }
    ASSERT_TRUE(attack);
    skeleton->removeFromParent();
    stage->addChild(skeleton.get());
    step(1.0f, 3);
    EXPECT_TRUE(attack->hasEnded()); // its listener ran, into a character that is gone
}

TEST_F(AvatorPresentationTest, ThumbnailsAndTouchArea)
{
    Avator* a = sampleCharacter(1, 0);
    engine::Sprite* normal = a->thumbnailImage();
    EXPECT_EQ(normal->displayedImageName(), GDTUtil::path("sd_pellunor_001_thumbnail.png"));
    EXPECT_EQ(normal->position(), engine::Vec2(90, 87));
    a->skinName = "normal_missing_skin";
    EXPECT_NE(a->thumbnailImage()->displayedImageName().find("00_eraser.png"), std::string::npos);

    a->setPosition({200, 100});
    const std::pair<engine::Vec2, bool> touches[] = {
        {{200, 100}, true}, {{111, 100}, true}, {{289, 316}, true}, {{110, 150}, false}, {{200, 317}, false}, {{200, 99}, false},
    };
    for (const auto& [at, inside] : touches) {
        engine::Touch touch(1, at);
        EXPECT_EQ(a->containsTouch(&touch), inside) << at.x << "," << at.y;
    }
}

// Buff effects play once and remove themselves; kinds without a picture make none.
TEST_F(AvatorPresentationTest, BuffEffects)
{
    for (int kind : {int(Buff::kAnswer), int(Buff::kAttributeChange), 99}) EXPECT_EQ(Buff::create(kind, 1, 1)->buffEffect(), nullptr);
    Avator* a = Avator::create();
    stage->addChild(a);
    const std::pair<int, const char*> pictures[] = {
        {1, "EF_energy_tame"}, {2, "EF_power_up"}, {10, "EF_guard"}, {11, "EF_guard"},
        {20, "EF_cure"},       {30, "EF_power_down"}, {40, "EF_power_up"},
    };
    for (const auto& [kind, picture] : pictures) {
        auto* effect = dynamic_cast<engine::SkeletonNode*>(Buff::create(kind, 10, 2)->buffEffect());
        ASSERT_TRUE(effect) << kind;
        EXPECT_EQ(std::filesystem::path(effect->displayedImageName()).filename(), std::string(picture) + ".json") << kind;
        // Drawn at 0.27 of the picture's own size: the skeleton is scaled, not the node.
        EXPECT_FLOAT_EQ(effect->scale(), 1.0f);
        engine::SkeletonNode* full = engine::SkeletonNode::create(GDTUtil::path(std::string(picture) + ".json"),
                                                                  GDTUtil::path(std::string(picture) + ".atlas"));
        ASSERT_TRUE(full) << picture;
        full->setAnimation(0, "effect", false);
        a->addChild(effect, 500);
        stage->addChild(full);
        step(0);
        ASSERT_GT(full->contentBounds().size.width, 0) << picture;
        EXPECT_NEAR(effect->contentBounds().size.width / full->contentBounds().size.width, 0.27f, 0.001f) << kind;
        EXPECT_NEAR(effect->contentBounds().size.height / full->contentBounds().size.height, 0.27f, 0.001f) << kind;
        full->removeFromParent();
    }
    EXPECT_EQ(a->childCount(), 7u);
    for (int frames = 0; a->childCount() > 0 && frames < 600; ++frames) step(1.0f / 60);
    EXPECT_EQ(a->childCount(), 0u);
}

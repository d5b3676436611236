#include "tests/records/RecordsFixture.h"

#include "engine/Sprite.h"
#include "records/Avator.h"

#include <algorithm>

namespace {

// A plate that moves each bar by up to 3 a call and records what it was asked.
class ProbePlate : public AvatorStatusPlate {
public:
    bool updateHp(float percent, bool atOnce) override { return move(hpBar, percent, "hp"); }
    bool updateSkill(float percent, bool atOnce) override { return move(skillBar, percent, "skill"); }
    void updateAt(int turns) override { shownTurns = turns; }

    bool move(float& bar, float target, const char* which)
    {
        calls.push_back(which);
        if (bar == target) return true;
        bar = target > bar ? std::min(target, bar + 3) : std::max(target, bar - 3);
        return false;
    }

    float hpBar = 100;
    float skillBar = 0;
    int shownTurns = -1;
    std::vector<std::string> calls;
};

class AvatorBattleTest : public RecordFixture {
protected:
    void SetUp() override
    {
        RecordFixture::SetUp();
        AvatorStatusPlate::setMaker([this](Avator* fighter, int mode) {
            modes.push_back(mode);
            return engine::makeAutoreleased<ProbePlate>();
        });
        addFrames({"border_red_0.png", "border_red_1.png", "border_red_2.png", "border_red_5.png", "battle_critical.png"});
    }
    void TearDown() override
    {
        AvatorStatusPlate::setMaker(nullptr);
        RecordFixture::TearDown();
    }

    Avator* fighter(int hp, int maxHp)
    {
        Avator* a = Avator::create();
        a->hp = hp;
        a->maxHp = maxHp;
        a->side = Avator::kPlayerSide;
        stage->addChild(a);
        a->setupStatus(0);
        return a;
    }
    ProbePlate* plate(Avator* a) { return static_cast<ProbePlate*>(a->statusPlate()); }

    // The pictures of the newest number over the fighter, left to right.
    static std::vector<std::string> shownNumber(Avator* a)
    {
        std::vector<engine::Node*> parts;
        const auto& numbers = a->overlayNode()->children();
        if (!numbers.empty() && numbers.back() != a->statusPlate()) parts = numbers.back()->children();
        std::stable_sort(parts.begin(), parts.end(), [](engine::Node* l, engine::Node* r) { return l->position().x < r->position().x; });
        std::vector<std::string> names;
        for (engine::Node* part : parts) names.push_back(part->displayedImageName());
        return names;
    }

    std::vector<int> modes;
};

} // namespace

// Hit points clamp to 0..max, yet the number shows the change asked for, also for 0.
TEST_F(AvatorBattleTest, HitPointsClampAndTheNumberShowsTheDelta)
{
    Avator* a = fighter(300, 300);
    a->hpChange(-500, "critical");
    EXPECT_EQ(a->hp, 0);
    EXPECT_EQ(shownNumber(a), (std::vector<std::string>{"border_red_5.png", "border_red_0.png", "border_red_0.png", "battle_critical.png"}));
    // The digits step 26 units leftwards from (50, 20); the label picture stands turned by 20° at (80, 50).
    struct Part {
        std::string picture;
        engine::Vec2 at;
        float turn;
        bool operator==(const Part&) const = default;
    };
    std::vector<Part> parts;
    for (engine::Node* part : a->overlayNode()->children().back()->children())
        parts.push_back({part->displayedImageName(), part->position(), part->rotation()});
    std::sort(parts.begin(), parts.end(), [](const Part& l, const Part& r) { return l.at.x < r.at.x; });
    EXPECT_EQ(parts, (std::vector<Part>{{"border_red_5.png", {-2, 20}, 0},
                                        {"border_red_0.png", {24, 20}, 0},
                                        {"border_red_0.png", {50, 20}, 0},
                                        {"battle_critical.png", {80, 50}, 20}}));

    Avator* full = fighter(300, 300);
    full->hpChange(50);
    EXPECT_EQ(full->hp, 300);
    EXPECT_EQ(shownNumber(full), (std::vector<std::string>{"border_red_5.png", "border_red_0.png"}));
    full->hpChange(0);
    EXPECT_EQ(shownNumber(full), std::vector<std::string>{"border_red_0.png"});
    full->hpChange(-2147483647 - 1);
    EXPECT_EQ(full->hp, 0);
    EXPECT_EQ(shownNumber(full).size(), 10u); // 2147483647

    Avator* dead = fighter(10, 300);
    dead->dead = true;
    const size_t before = dead->overlayNode()->childCount();
    dead->hpChange(50);
    dead->skillPointChange(5);
    EXPECT_EQ(dead->hp, 10);
    EXPECT_EQ(dead->skillPoint, 0);
    EXPECT_EQ(dead->overlayNode()->childCount(), before);
    EXPECT_FALSE(dead->statusAnimating());
}

// The number rises, fades and goes after 0.8 seconds.
TEST_F(AvatorBattleTest, NumberFadesAndRemovesItself)
{
    Avator* a = fighter(100, 100);
    a->hpChange(-12);
    engine::Node* number = a->overlayNode()->children().back();
    const engine::Vec2 start = number->position();
    EXPECT_GE(start.x, -50);
    EXPECT_LT(start.x, 50);
    EXPECT_GE(start.y, 65);
    EXPECT_LT(start.y, 115);
    EXPECT_EQ(number->scale(), 0);
    // Growing takes 0.2 s, the rise of 20 units 0.6 s, both at an even pace.
    step(0.1f, 1);
    EXPECT_NEAR(number->scale(), 0.5f, 0.01f);
    EXPECT_NEAR(number->position().y, start.y + 20.0f / 6, 0.01f);
    step(0.1f, 2);
    EXPECT_FLOAT_EQ(number->scale(), 1);
    EXPECT_NEAR(number->position().y, start.y + 10, 0.01f);
    step(0.1f, 4);
    EXPECT_FLOAT_EQ(number->scale(), 1);
    EXPECT_FLOAT_EQ(number->position().y, start.y + 20);
    EXPECT_LT(number->opacity(), 255);
    step(0.1f, 2);
    EXPECT_EQ(a->overlayNode()->childCount(), 1u); // only the plate
}

TEST_F(AvatorBattleTest, SkillPointsClamp)
{
    Avator* a = fighter(100, 100);
    a->skillPointMax = 8;
    a->skillPoint = 5;
    a->skillPointChange(10);
    EXPECT_EQ(a->skillPoint, 8);
    a->skillPointChange(-20);
    EXPECT_EQ(a->skillPoint, 0);
    a->skillPointChange(2147483647);
    EXPECT_EQ(a->skillPoint, 8);
}

// The hit-point bar moves first; the skill bar only once it has arrived; then the update stops.
TEST_F(AvatorBattleTest, StatusBarsMoveInTurn)
{
    Avator* a = fighter(100, 100);
    a->skillPointMax = 10;
    a->hpChange(-60);
    a->skillPointChange(3);
    EXPECT_TRUE(a->statusAnimating());
    step(1.0f / 60, 20);
    EXPECT_FLOAT_EQ(plate(a)->hpBar, 40);
    EXPECT_FLOAT_EQ(plate(a)->skillBar, 0);
    EXPECT_EQ(std::count(plate(a)->calls.begin(), plate(a)->calls.end(), "skill"), 0);
    step(1.0f / 60, 12);
    EXPECT_FLOAT_EQ(plate(a)->skillBar, 30);
    EXPECT_FALSE(a->statusAnimating());
    const size_t calls = plate(a)->calls.size();
    step(1.0f / 60, 5);
    EXPECT_EQ(plate(a)->calls.size(), calls);

    // Taken off the screen while the bars move, then shown again: the bars still arrive.
    a->hpChange(-30);
    step(1.0f / 60);
    engine::RefPtr<Avator> keep = a;
    a->removeFromParent();
    stage->addChild(a);
    a->setupStatus(0);
    a->hpChange(0);
    step(1.0f / 60, 60);
    EXPECT_FLOAT_EQ(plate(a)->hpBar, 10);
    EXPECT_FALSE(a->statusAnimating());
}

// A fighter without a maximum (no skill, or no hit points) shows empty bars and still stops.
TEST_F(AvatorBattleTest, ZeroMaximumsShowEmptyBars)
{
    Avator* a = fighter(0, 0);
    a->skillPointChange(1);
    step(1.0f / 60, 40);
    EXPECT_FLOAT_EQ(plate(a)->hpBar, 0);
    EXPECT_FLOAT_EQ(plate(a)->skillBar, 0);
    EXPECT_FALSE(a->statusAnimating());
}

// The plate is made once, in the overlay; plain enemies show their turns; leaving the screen
// drops the plate, the passives and the buffs.
TEST_F(AvatorBattleTest, PlateLifecycle)
{
    Avator* enemy = Avator::load(parseArray(R"([1, "x", 10, 50, 50, "i", 1, 3, "", [], "none"])"));
    stage->addChild(enemy);
    enemy->setupStatus(1);
    enemy->turnCounter = 2;
    enemy->setupStatus(0);
    EXPECT_EQ(modes, std::vector<int>{1});
    EXPECT_EQ(plate(enemy)->shownTurns, 2);
    EXPECT_EQ(plate(enemy)->position(), engine::Vec2(-60, -30));
    EXPECT_EQ(enemy->overlayNode()->zOrder(), 999);
    EXPECT_EQ(plate(enemy)->parent(), enemy->overlayNode());

    Avator* friendly = fighter(10, 10);
    EXPECT_EQ(plate(friendly)->shownTurns, -1);

    enemy->passives.emplace_back(PassiveSkill::create(parseArray(R"(["boutChance", 5])")));
    enemy->buffs.emplace_back(Buff::create(Buff::kPoison, 10, 2));
    engine::RefPtr<Avator> keep = enemy;
    engine::RefPtr<AvatorStatusPlate> oldPlate = enemy->statusPlate();
    enemy->removeFromParent();
    EXPECT_EQ(enemy->statusPlate(), nullptr);
    EXPECT_EQ(oldPlate->parent(), nullptr);
    EXPECT_TRUE(enemy->passives.empty());
    EXPECT_TRUE(enemy->buffs.empty());
}

// Icons rise over the fighter after their delay, then go.
TEST_F(AvatorBattleTest, FireImage)
{
    Avator* a = fighter(10, 10);
    a->fireImage("battle_critical.png", 0.5f);
    engine::Node* icon = a->overlayNode()->children().back();
    EXPECT_EQ(icon->displayedImageName(), "battle_critical.png");
    EXPECT_GE(icon->position().y, 140);
    step(0.1f, 4);
    EXPECT_EQ(icon->scale(), 0);
    step(0.1f, 5);
    EXPECT_FLOAT_EQ(icon->scale(), 1.5f);
    step(0.1f, 4);
    EXPECT_EQ(a->overlayNode()->childCount(), 1u);
}

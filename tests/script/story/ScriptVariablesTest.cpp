// Script variables: params, substitution and if tests, run through the launcher.
#include "tests/script/story/StoryFixture.h"

#include "engine/Value.h"
#include "script/util/TKSutil.h"

namespace storytest {
namespace {

// Puts the kind in front of the value, so the text "5" and the number 5 can't be mistaken for each
// other. Numbers lose their fraction in the cast, and a null pointer stands for a variable that
// isn't set.
std::string show(const engine::Ref* value)
{
    if (!value) return "absent";
    if (auto* s = dynamic_cast<const engine::String*>(value)) return "text " + s->value();
    if (auto* d = dynamic_cast<const engine::Double*>(value)) return "double " + std::to_string(static_cast<long long>(d->value()));
    if (auto* b = dynamic_cast<const engine::Boolean*>(value)) return b->value() ? "true" : "false";
    return "other";
}

struct ParamsCase {
    const char* name;
    const char* lines;  // params lines run before a closing message
    // Looked up in the launcher's flag data, so a variable written with "global" counts as absent
    // here.
    const char* key;
    const char* expected;
};

class Params : public StoryTest, public testing::WithParamInterface<ParamsCase> {};

TEST_P(Params, SetTheVariable)
{
    ASSERT_TRUE(start({{"s1", std::string(GetParam().lines) + "\tdone\n"}}));
    driver.advanceFrames(1);
    // Typing means the closing message has begun, and therefore that every params line before it
    // has run.
    ASSERT_EQ(launcher()->getState(), ScriptLauncher::Typing);
    EXPECT_EQ(show(launcher()->getFlagData()->get(GetParam().key)), GetParam().expected);
}

// Makes one params line out of a string literal. Neighbouring literals are joined by the compiler,
// so two uses side by side give two lines that run in order.
#define P(text) "@@params{\"parameter\":" text "}\n"
// A plus or minus works on the present value, with an absent one taken as 0: +5 gives 5, then -2
// gives 3. An operand is limited to 32 bits, so +99999999999 adds 2147483647, but the sum is not:
// twice 2147483647 gives 4294967294. An operand that isn't a number leaves the variable as it was.
INSTANTIATE_TEST_SUITE_P(
    Forms, Params,
    testing::Values(ParamsCase{"PlusOnAbsent", P("{\"hp\":\"+5\"}"), "hp", "double 5"},
                    ParamsCase{"ThenMinus", P("{\"hp\":\"+5\"}") P("{\"hp\":\"-2\"}"), "hp", "double 3"},
                    ParamsCase{"Assign", P("{\"hp\":\"+5\"}") P("{\"hp\":\"=10\"}"), "hp", "double 10"},
                    ParamsCase{"PlainText", P("{\"hp\":\"abc\"}"), "hp", "text abc"},
                    ParamsCase{"OneByteText", P("{\"hp\":\"+\"}"), "hp", "text +"},
                    ParamsCase{"PlusNonNumber", P("{\"hp\":\"+5\"}") P("{\"hp\":\"+abc\"}"), "hp", "double 5"},
                    ParamsCase{"Number", P("{\"n\":7}"), "n", "double 7"},
                    ParamsCase{"HugeSaturates", P("{\"n\":\"+99999999999\"}"), "n", "double 2147483647"},
                    ParamsCase{"SumBeyond32Bits", P("{\"n\":\"=2147483647\"}") P("{\"n\":\"+2147483647\"}"), "n", "double 4294967294"},
                    ParamsCase{"UnknownReferenceLeavesIt", P("{\"n\":\"=4\"}") P("{\"n\":\"${nobody}\"}"), "n", "double 4"},
                    ParamsCase{"OtherKindsDropped", P("{\"n\":true,\"m\":[1]}"), "n", "absent"},
                    ParamsCase{"GlobalGoesElsewhere", "@@params{\"global\":true,\"parameter\":{\"g\":\"+1\"}}\n", "g", "absent"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef P

TEST_F(StoryTest, AReferenceSharesTheVariablesObject)
{
    ASSERT_TRUE(start({{"s1", "@@params{\"parameter\":{\"hp\":\"+3\"}}\n@@params{\"parameter\":{\"copy\":\"x ${hp} y\"}}\n"
                              "@@params{\"global\":true,\"parameter\":{\"g\":\"=2\"}}\n\tdone\n"}}));
    engine::Dictionary* flags = launcher()->getFlagData();
    // Compares pointers. A value with a reference in it takes over the variable's object itself,
    // and the "x" and "y" around the reference are dropped.
    EXPECT_EQ(flags->get("copy"), flags->get("hp"));
    EXPECT_EQ(show(launcher()->getGlobalFlag()->get("g")), "double 2");
}

TEST(ScriptSubstitution, ReplacesReferencesFromBothDictionaries)
{
    engine::RefPtr<engine::Dictionary> first(engine::Dictionary::create()), second(engine::Dictionary::create());
    // The first dictionary wins over the second, so "hidden" is not used, and the fraction is cut
    // off: 3.7 is inserted as 3.
    first->setDouble("hp", 3.7);
    // Inserted as it stands: the result is not searched for references again, so ${who} gives the
    // text ${hp}.
    first->setString("who", "${hp}");
    // A boolean is replaced by nothing, just like a name found in neither dictionary.
    first->setBool("flag", true);
    second->setString("hp", "hidden");
    second->setInt("g", -4);
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"HP ${hp}!", "HP 3!"},         {"HP ${none}!", "HP !"},        {"${who}", "${hp}"},
        {"${flag}|${g}", "|-4"},        {"${a{b}${g}", "${a{b}-4"},     {"${\n}", "${\n}"},
        {"no refs", "no refs"},         {"${hp", "${hp"},               {"$${hp}}", "$3}"},
    };
    for (const Case& c : cases) EXPECT_EQ(TKSutil::replaceScriptString(c.text, first.get(), second.get()), c.expected) << c.text;
}

struct IfCase {
    const char* name;
    const char* setup;
    // Goes between the braces of the if line, so it is the inside of a JSON object and may be
    // empty.
    const char* query;
    bool expected;
};

class IfTests : public StoryTest, public testing::WithParamInterface<IfCase> {};

TEST_P(IfTests, PickTheirBranch)
{
    // Both branches hold a message, so either outcome shows up as text and a block that was
    // skipped altogether would fail too.
    std::string scene = std::string(GetParam().setup) + "@@if{" + GetParam().query + "}\n\tyes\n@@else\n\tno\n@@endif\n";
    ASSERT_TRUE(start({{"s1", scene}}));
    launcher()->setTextSpeed(0);
    driver.advanceFrames(1);
    EXPECT_EQ(message(), GetParam().expected ? "yes\n" : "no\n");
}

// Sets the numbers a = 1, b = 2 and max = 32767, and the text t, whose ">" must not be taken for
// an operator.
#define SET "@@params{\"parameter\":{\"a\":\"=1\",\"b\":\"=2\",\"t\":\"x>y\",\"max\":\"=32767\"}}\n"
// Without a type the tests are joined by "and". In OrOneTrue 1 > 1 fails but 2 == 2 holds, so the
// result is true, while the same pair under "and" is false. With no tests at all "and" is true and
// "or" is false. A comparison that can't be made counts as false even for "!=", as with an absent
// variable or text against a number.
INSTANTIATE_TEST_SUITE_P(
    Queries, IfTests,
    testing::Values(
        IfCase{"OrOneTrue", SET, R"("type":"or","query":[{"name":"a","exp":">","value":1},{"name":"b","exp":"==","value":2}])", true},
        IfCase{"AndOneFalse", SET, R"("query":[{"name":"a","exp":">","value":1},{"name":"b","exp":"==","value":2}])", false},
        IfCase{"TextEqualWithAngle", SET, R"("query":[{"name":"t","exp":"=","value":"x>y"}])", true},
        IfCase{"TextGreaterIsFalse", SET, R"("query":[{"name":"t","exp":">","value":"a"}])", false},
        IfCase{"TextAgainstNumberIsFalse", SET, R"("query":[{"name":"t","exp":"!=","value":3}])", false},
        IfCase{"NumberAgainstText", SET, R"("query":[{"name":"b","exp":">=","value":"2"}])", true},
        IfCase{"SubstitutedValue", SET, R"("query":[{"name":"b","exp":"==","value":"${b}"}])", true},
        IfCase{"Max32767NeverCompares", SET, R"("query":[{"name":"max","exp":"==","value":32767}])", false},
        IfCase{"AbsentVariable", SET, R"("type":"or","query":[{"name":"zz","exp":"!=","value":1}])", false},
        IfCase{"FractionValueIsAbsent", SET, R"("query":[{"name":"a","exp":"<","value":1.5}])", false},
        IfCase{"UnknownOperator", SET, R"("query":[{"name":"a","exp":"=>","value":1}])", false},
        IfCase{"NoQueryAnd", "", R"()", true},
        IfCase{"NoQueryOr", "", R"("type":"or")", false},
        IfCase{"MarkerIsOne", "", R"("query":[{"name":"SCENE_s1","exp":"==","value":1}])", true}),
    [](const auto& info) { return std::string(info.param.name); });
#undef SET

TEST_F(StoryTest, ABranchRunsBeforeTheLinesAfterTheBlock)
{
    ASSERT_TRUE(start({{"s1", "@@if{}\n@@wait{\"time\":100}\n\tinside\n@@endif\n\tafter\n"}}));
    launcher()->setTextSpeed(0);
    driver.advanceFrames(1);
    // The wait inside the branch is already running, so the branch was entered before the message
    // after the block.
    EXPECT_EQ(launcher()->getState(), ScriptLauncher::TimedWait);
    // A wait time of 100 is over within 0.2 seconds, and the script goes on by itself to the
    // message in the same branch.
    driver.advanceTime(0.2);
    EXPECT_EQ(message(), "inside\n");
    tapCentre();
    EXPECT_EQ(message(), "after\n");
}

} // namespace
} // namespace storytest

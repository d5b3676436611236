// How scene text is expanded and cut into commands.
#include "tests/script/story/StoryFixture.h"

#include "engine/Value.h"
#include "script/commands/TKSimage.h"
#include "script/commands/TKSif.h"
#include "script/commands/TKSmessage.h"
#include "script/commands/TKSselect.h"
#include "script/commands/TKSwait.h"
#include "script/util/TKSutil.h"

#include <cstdlib>
#include <cxxabi.h>
#include <set>
#include <typeinfo>

namespace storytest {
namespace {

// One word per command cut: message text and key, branches, blocks, other names.
std::string describe(ITKSScript* command)
{
    // The command must not be null, because typeid below dereferences it. The kinds with contents
    // worth comparing are handled first and return early; the rest are told apart by class name.
    if (auto* m = dynamic_cast<TKSmessage*>(command)) return "msg[" + m->getText() + "]" + m->getKey();
    if (auto* i = dynamic_cast<TKSif*>(command)) return "if[" + i->getTrueScript() + "|" + i->getElseScript() + "]";
    if (auto* s = dynamic_cast<TKSselect*>(command)) return "select[" + s->getBlock() + "]";
    if (auto* img = dynamic_cast<TKSimage*>(command)) return "image[" + img->getScript() + "]";
    if (dynamic_cast<TKSwait*>(command)) return "wait";
    // Picture, effect and sound commands by their class name without the prefix
    // ("TKSalphafade" is "alphafade"); flow commands other than the above are "other".
    static const std::set<std::string> named{"alphafade", "alphamask", "movie", "sound", "soundfade", "se", "colorflush", "sestop",
                                             "effect", "effectcommand", "blind", "mosaic", "zoom", "screeneffect", "particle",
                                             "layercommand"};
    // typeid gives a mangled name here, so it is demangled before the prefix is cut. The buffer
    // comes from malloc and is released with free once its text has been copied.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*command).name(), nullptr, nullptr, &status);
    // A failed demangling leaves the kind empty, which isn't in the set and so comes out as
    // "other".
    std::string kind = status == 0 && name ? name : "";
    std::free(name);
    kind = kind.rfind("TKS", 0) == 0 ? kind.substr(3) : kind;
    return named.count(kind) ? kind : "other";
}

// Joins the descriptions of all commands with spaces until parseNext returns null. Each command
// arrives with a reference that is released here after use. The limit of 100 keeps a parser that
// makes no progress from hanging the test.
std::string cutAll(ScriptLauncher* launcher)
{
    std::string out;
    for (int guard = 0; guard < 100; ++guard) {
        ITKSScript* command = launcher->parseNext();
        if (!command) break;
        if (!out.empty()) out += " ";
        out += describe(command);
        command->release();
    }
    return out;
}

struct GrammarCase {
    // Becomes part of the test's name, so it has to be unique within the suite and made of
    // letters, digits or underscores.
    const char* name;
    // Scene id to scene text. The test cuts s1; other entries are there to be called from it.
    std::map<std::string, std::string> scenes;
    // The output of cutAll for s1, with the commands in the order they were cut.
    const char* expected;
};

class ScriptGrammar : public StoryTest, public testing::WithParamInterface<GrammarCase> {};

TEST_P(ScriptGrammar, CutsTheSceneIntoCommands)
{
    ASSERT_TRUE(start(GetParam().scenes));
    // The host started the scene; cut it again from the top.
    launcher()->requestScript("s1");
    EXPECT_EQ(cutAll(launcher()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptGrammar,
    testing::Values(
        GrammarCase{"NoFinalLineBreak", {{"s1", "\tA\n@@wait"}}, "msg[A\n]ALREADY_s1_0"},
        GrammarCase{"MessageLinesAndBlankLine", {{"s1", "\tA\n\tB\n\tC\n\n\tD\n"}}, "msg[A\nB\nC\n]ALREADY_s1_0 msg[D\n]ALREADY_s1_3"},
        GrammarCase{"EmptyMessageOnT2", {{"s1", "@@message{\"target\":\"t2\"}\n@@wait\n"}}, "msg[]ALREADY_s1_0 wait"},
        GrammarCase{"KeyCountsSkippedLines", {{"s1", "@@wait\n\n\tM\n\tN\n"}}, "wait msg[M\nN\n]ALREADY_s1_1"},
        GrammarCase{"NestedIfElse",
                    {{"s1", "@@if{}\n@@if{}\n\ta\n@@else\n\tb\n@@endif\n@@else\n\tc\n@@endif\n\td\n"}},
                    "if[@@if{}\n\ta\n@@else\n\tb\n@@endif\n|\tc\n] msg[d\n]ALREADY_s1_9"},
        GrammarCase{"UnknownNamesAndStrayBlockLines", {{"s1", "@@Image{}\n@@else\n@@endif\n@@nothing\n# note\n@@wait\n"}}, "wait"},
        GrammarCase{"ImageKeepsItsLine", {{"s1", "@@image{\"target\":\"back\"}\n"}}, "image[@@image{\"target\":\"back\"}\n]"},
        GrammarCase{"LayercommandAfterEndselect", {{"s1", "@@layercommand{}\n@@endselect\n"}}, "layercommand other"},
        GrammarCase{"SelectTakesItsBlock", {{"s1", "@@select{}\n@@selectlabel{}\n\tx\n@@endselect\n\ty\n"}},
                    "select[@@selectlabel{}\n\tx\n@@endselect\n] msg[y\n]ALREADY_s1_4"},
        GrammarCase{"IfWithoutEndifEndsAtTheEnd", {{"s1", "@@if{}\n\ta\n\tb\n"}}, "if[\ta\n\tb\n|]"},
        GrammarCase{"SelectWithoutEndselectEndsAtTheEnd", {{"s1", "@@select{}\n\ta\n"}}, "select[\ta\n]"},
        GrammarCase{"SpliceRunsTheCalleeInPlace",
                    {{"s1", "@@wait\n@@call{\"id\":\"s2\",\"clearAfter\":false}\n@@wait\n\tc\n"}, {"s2", "\tb\n"}},
                    "wait msg[b\n]ALREADY_s1_1 wait msg[c\n]ALREADY_s1_3"},
        GrammarCase{"JumpStaysInTheText", {{"s1", "@@call{\"id\":\"s2\"}\n\tc\n"}, {"s2", "\tb\n"}}, "other msg[c\n]ALREADY_s1_1"},
        GrammarCase{"SelfSpliceIsDropped", {{"s1", "\ta\n@@call{\"id\":\"s1\",\"clearAfter\":false}\n@@wait\n"}},
                    "msg[a\n]ALREADY_s1_0 wait"},
        GrammarCase{"UnparsableCallStaysAJump", {{"s1", "@@call{\"id\":\"s2\",\"clearAfter\":fal\n"}, {"s2", "\tb\n"}}, "other"},
        GrammarCase{"ParamsThatAreNoObject", {{"s1", "@@wait[1]\n@@wait{1}\n@@wait{\"time\":[}\n"}}, "wait wait"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTest, SplicesMarkEveryExpandedSceneAndStopAtDepth)
{
    // A chain of 20 scenes, each splicing the next: only 16 open scenes are expanded.
    std::map<std::string, std::string> scenes;
    // Scene i holds its own number as a message and a call of scene i + 1 with clearAfter false,
    // which is the form that is expanded in place. The last one names s21, which doesn't exist,
    // but expansion ends before it gets there.
    for (int i = 1; i <= 20; ++i)
        scenes["s" + std::to_string(i)] = "\t" + std::to_string(i) + "\n@@call{\"id\":\"s" + std::to_string(i + 1) + "\",\"clearAfter\":false}\n";
    ASSERT_TRUE(start(scenes));
    engine::Dictionary* global = launcher()->getGlobalFlag();
    // The marker of a scene is set when its text is expanded, before any of its messages has been
    // played, so s16 has one and s17 has none.
    EXPECT_TRUE(global->getBool("SCENE_s1"));
    EXPECT_TRUE(global->getBool("SCENE_s16"));
    EXPECT_FALSE(global->has("SCENE_s17"));
    const std::string& text = launcher()->getSceneText();
    EXPECT_NE(text.find("\t16\n"), std::string::npos);
    // The tab and line break tie the search to a whole message line, since a bare 17 could also be
    // found inside a scene id.
    EXPECT_EQ(text.find("\t17\n"), std::string::npos);
}

// A name for the test and the JSON that replaces the scene ranges. Each case breaks one part of
// the rule, and NotJson makes the whole table unreadable.
struct RangeCase {
    const char* name;
    const char* points;
};

class BrokenRanges : public StoryTest, public testing::WithParamInterface<RangeCase> {};

// A range that is not two integers inside the data, first before last, is a missing scene.
TEST_P(BrokenRanges, MakeAMissingSceneThatCompletes)
{
    // The text is five bytes long, so its offsets run from 0 to 4 and a range of [0,5] reaches one
    // byte too far.
    writeArchive(*dir, {{"s1", "\tabc\n"}});
    // Has to come after writeArchive, so that the broken points are the ones the host reads. That
    // is also why the host is created by hand here, between writing the files and the first frame.
    dir->write("scriptPoints.dat", GetParam().points);
    host = StoryHost::create(dir->path().string(), "s1");
    ASSERT_TRUE(host);
    scene->addChild(host);
    driver.advanceFrames(1);
    // A missing scene has to end by itself, as nothing would be left to tap. It leaves no marker,
    // so a later test for SCENE_s1 won't take it as played.
    EXPECT_TRUE(host->completed());
    EXPECT_FALSE(launcher()->getGlobalFlag()->has("SCENE_s1"));
    EXPECT_TRUE(driver.isTextVisible("END"));
}

INSTANTIATE_TEST_SUITE_P(Points, BrokenRanges,
                         testing::Values(RangeCase{"PastTheEnd", R"({"s1":[0,5]})"}, RangeCase{"FirstAfterLast", R"({"s1":[3,1]})"},
                                         RangeCase{"Negative", R"({"s1":[-1,3]})"}, RangeCase{"Fraction", R"({"s1":[0,3.5]})"},
                                         RangeCase{"Text", R"({"s1":["0","4"]})"}, RangeCase{"ThreeNumbers", R"({"s1":[0,1,4]})"},
                                         RangeCase{"NotJson", R"({"s1":[0,)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTest, TheCommandTableKnowsTheTwentySixNamesExactly)
{
    const char* names[] = {"image", "alphafade", "message", "wait", "alphamask", "movie", "sound", "soundfade", "se",
                           "colorflush", "params", "sestop", "if", "effect", "call", "effectcommand", "blind", "mosaic",
                           "zoom", "screeneffect", "particle", "external", "select", "selectlabel", "endselect", "layercommand"};
    for (const char* name : names) {
        // Creates a command that the caller has to release. An unknown name gives null, which is
        // why the release is guarded: the loop can then report every missing name instead of
        // stopping at the first.
        ITKSScript* command = TKSutil::scriptClsForName(name);
        EXPECT_TRUE(command) << name;
        if (command) command->release();
    }
    // Names have to match in full and in case: "messages" is one letter too long and "wai" one too
    // short. The words else and endif shape an if block but aren't commands, unlike endselect.
    for (const char* name : {"Image", "else", "endif", "", "messages", "wai"}) EXPECT_FALSE(TKSutil::scriptClsForName(name)) << name;
}

} // namespace
} // namespace storytest

/*
 * Checks that parseScript turns driver script text into a list of Command values and refuses a
 * faulty script as a whole. One test parses a single well-formed source and reads kinds, line
 * numbers, numbers and texts back by index; the other compares the full error message for a table
 * of bad sources. No Driver takes part, so the commands are parsed but not executed.
 */
#include "engine/driver/Script.h"

#include <gtest/gtest.h>

using namespace engine::driver;
using Kind = Command::Kind;

TEST(DriverScript, ParsesEveryCommand)
{
    const char* source =
        "# a comment\n"
        "wait 0.5\n"
        "\n"
        "frames 3\n"
        "  tap 10 20.5\n"
        "tap-text \"はい \\\"OK\\\"\"\n"
        "tap-frame \"GDT_select_back.png\"\n"
        "expect-frame \"main_accept.png\"\n"
        "drag 1 2 3 4 0.25\r\n"
        "type \"名前\\n\"\n"
        "expect-text \"ようこそ\"\n"
        "expect-no-text \"エラー\"\n"
        "dump out/scene.json\n"
        "screenshot \"shot one.png\"\n"
        "wait-idle\n"
        "quit";
    std::vector<Command> commands;
    std::string error;
    ASSERT_TRUE(parseScript(source, commands, error)) << error;
    ASSERT_EQ(commands.size(), 14u);
    EXPECT_EQ(commands[0].kind, Kind::Wait);
    EXPECT_EQ(commands[0].line, 2);
    EXPECT_DOUBLE_EQ(commands[0].numbers[0], 0.5);
    EXPECT_EQ(commands[2].kind, Kind::Tap);
    EXPECT_EQ(commands[2].numbers, (std::vector<double>{10, 20.5}));
    EXPECT_EQ(commands[3].text, "はい \"OK\"");
    // This source line ends in \r\n, so an exact 0.25 also shows that the carriage return does not
    // spoil the last number.
    EXPECT_EQ(commands[6].numbers, (std::vector<double>{1, 2, 3, 4, 0.25}));
    EXPECT_EQ(commands[7].text, "名前\n");
    EXPECT_EQ(commands[10].kind, Kind::Dump);
    EXPECT_EQ(commands[10].text, "out/scene.json");
    EXPECT_EQ(commands[11].text, "shot one.png");
    EXPECT_EQ(commands[12].kind, Kind::WaitIdle);
    EXPECT_EQ(commands[13].kind, Kind::Quit);
    EXPECT_EQ(commands[13].line, 16);
}

// Errors name the line and what is wrong, and nothing of a broken script runs.
TEST(DriverScript, ErrorsNameTheLine)
{
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"wait 1\njump 3", "line 2: unknown command \"jump\""},
        {"tap 10", "line 1: tap expects 2 numbers"},
        {"tap 10 abc", "line 1: tap expects 2 numbers"},
        {"tap 1 2 3", "line 1: unexpected \"3\" after tap"},
        {"\n\nwait", "line 3: wait expects 1 number"},
        {"wait -1", "line 1: wait needs a count or duration of 0 or more"},
        {"frames 2.5", "line 1: frames needs a whole number"},
        {"wait nan", "line 1: wait expects 1 number"},
        {"tap-text はい", "line 1: tap-text expects a text in double quotes"},
        {"expect-text \"open", "line 1: expect-text unterminated text"},
        {"type \"a\\q\"", "line 1: type unknown escape \\q"},
        {"dump", "line 1: dump expects a file name"},
        {"quit now", "line 1: unexpected \"now\" after quit"},
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        std::string error;
        EXPECT_FALSE(parseScript(c.source, commands, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
        // In the first case the valid "wait 1" comes before the bad line, and even that command
        // must not be left in the list.
        EXPECT_TRUE(commands.empty());
    }
}

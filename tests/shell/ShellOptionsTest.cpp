/*
 * Checks the parsing of the command line: the values that reach the options, the defaults that
 * remain without flags, and the exact message for each kind of bad argument.
 */
#include "shell/ShellOptions.h"

#include <gtest/gtest.h>

TEST(ShellOptions, ReadsTheProgramFlags)
{
    ShellOptions options;
    std::string error;
    // Mixes "--name value" with "--name=value", since both forms have to work. The first element
    // is the program's name and is not read as a flag.
    ASSERT_TRUE(options.parse({"gdt", "--headless", "--no-render", "--autoplay", "play.txt", "--frames=120",
                               "--idle-timeout", "90", "--expect-timeout=0.5", "--battle", "Vessik_0001", "--party", "2"},
                              error))
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.noRender);
    EXPECT_EQ(options.autoplayFile, "play.txt");
    EXPECT_EQ(options.maxFrames, 120);
    EXPECT_EQ(options.idleTimeout, 90);
    EXPECT_EQ(options.expectTimeout, 0.5);
    EXPECT_EQ(options.battleArea, "Vessik_0001");
    EXPECT_EQ(options.battleParty, 2);
    ShellOptions defaults;
    ASSERT_TRUE(defaults.parse({"gdt"}, error));
    EXPECT_EQ(defaults.idleTimeout, 60);
    EXPECT_EQ(defaults.expectTimeout, 2);
    // Lies outside the 0 to 2 that --party accepts, so the default cannot be mistaken for a given
    // number.
    EXPECT_EQ(defaults.battleParty, -1);
}

TEST(ShellOptions, RejectsBadUsage)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // "12x" shows that the whole text must be a number, "inf" that a value must be finite, and
    // "--headles" that the start of a known flag is not enough.
    const Case cases[] = {
        {{"gdt", "--frames"}, "--frames needs a value"},
        {{"gdt", "--frames", "0"}, "--frames needs a positive whole number, not \"0\""},
        {{"gdt", "--frames", "12x"}, "--frames needs a positive whole number, not \"12x\""},
        {{"gdt", "--autoplay="}, "--autoplay needs a value"},
        {{"gdt", "--idle-timeout", "-1"}, "--idle-timeout needs a number of seconds (0 or more), not \"-1\""},
        {{"gdt", "--expect-timeout=inf"}, "--expect-timeout needs a number of seconds (0 or more), not \"inf\""},
        {{"gdt", "--headles"}, "unknown argument \"--headles\" (see --help)"},
        {{"gdt", "stray"}, "unknown argument \"stray\" (see --help)"},
        {{"gdt", "--party", "3"}, "--party needs a party number 0, 1 or 2, not \"3\""},
        {{"gdt", "--party=-1"}, "--party needs a party number 0, 1 or 2, not \"-1\""},
    };
    for (const Case& c : cases) {
        ShellOptions options;
        std::string error;
        EXPECT_FALSE(options.parse(c.args, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

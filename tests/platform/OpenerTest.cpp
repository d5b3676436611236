#include "platform/Mailer.h"
#include "platform/MainThread.h"
#include "platform/SystemOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemOpener::setLauncher([this](const std::vector<std::string>& argv) {
            launches.push_back(argv);
            return true;
        });
    }
    void TearDown() override { SystemOpener::setLauncher({}); }
    std::vector<std::vector<std::string>> launches;
};

} // namespace

// The composer gets one argument: a mailto: address whose parts cannot break out of their
// field (no raw "&", "?", spaces or line breaks), with CRLF line breaks in the body.
TEST_F(OpenerTest, MailerHandsOneEncodedMailtoToTheOpener)
{
    Mailer::openMailer("support@example.com", "MR Appサポート", "id&x=1?\n▽以下\n\n");
    ASSERT_EQ(launches.size(), 1u);
    const auto& argv = launches[0];
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[0], "xdg-open");
    EXPECT_EQ(argv[1],
              "mailto:support@example.com?subject=MR%20App%E3%82%B5%E3%83%9D%E3%83%BC%E3%83%88"
              "&body=id%26x%3D1%3F%0D%0A%E2%96%BD%E4%BB%A5%E4%B8%8B%0D%0A%0D%0A");
}

TEST_F(OpenerTest, MailerEncodesTheRecipientToo)
{
    EXPECT_EQ(MailerBridge::mailtoURL("a b@x.org?cc=evil@x.org", "", ""),
              "mailto:a%20b@x.org%3Fcc%3Devil@x.org?subject=&body=");
}

// Only web and mail addresses reach the opener; anything that could name a local file,
// another handler or an option is refused.
TEST_F(OpenerTest, OpenURLAcceptsOnlyWebAndMailAddresses)
{
    struct Case {
        const char* address;
        const char* opened;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://example.com/a?b=1&c=2#x", "https://example.com/a?b=1&c=2#x"},
        {"HTTP://example.com/", "HTTP://example.com/"},
        {"http://example.com/a b\"<日>", "http://example.com/a%20b%22%3C%E6%97%A5%3E"},
        {"mailto:a@b.c", "mailto:a@b.c"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"--help", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"example.com", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        launches.clear();
        bool opened = SystemOpener::openURL(c.address);
        EXPECT_EQ(opened, c.opened != nullptr) << c.address;
        if (c.opened) {
            ASSERT_EQ(launches.size(), 1u) << c.address;
            EXPECT_EQ(launches[0], (std::vector<std::string>{"xdg-open", c.opened}));
        } else {
            EXPECT_TRUE(launches.empty()) << c.address;
        }
    }
}

// Without a launcher the real program starts; a missing program is a failure, not a hang.
TEST(SystemOpenerSpawn, MissingOpenerProgramFails)
{
    SystemOpener::setLauncher({});
    SystemOpener::setCommand("gdt-no-such-opener");
    EXPECT_FALSE(SystemOpener::openURL("https://example.com/"));
    SystemOpener::setCommand("");
    EXPECT_EQ(SystemOpener::command(), "xdg-open");
}

// Whether a mail program took the address: an opener that cannot start fails at once, one
// that ends with a failure status (no program for mailto:) is reported on the main thread
// afterwards, and one that succeeds is not reported.
TEST(SystemOpenerSpawn, MailerReportsWhenNoProgramTookTheAddress)
{
    struct Case {
        const char* opener;
        bool started;
        bool reported;
    };
    const Case cases[] = {{"gdt-no-such-opener", false, false}, {"false", true, true}, {"true", true, false}};
    SystemOpener::setLauncher({});
    for (const Case& c : cases) {
        SystemOpener::setCommand(c.opener);
        bool reported = false;
        EXPECT_EQ(Mailer::openMailer("support@example.com", "件名", "本文", [&] { reported = true; }), c.started) << c.opener;
        for (int i = 0; i < 500 && main_thread::pendingCount() > 0; ++i) {
            main_thread::pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(main_thread::pendingCount(), 0u) << c.opener << " was never reaped";
        EXPECT_EQ(reported, c.reported) << c.opener;
    }
    SystemOpener::setCommand("");
}

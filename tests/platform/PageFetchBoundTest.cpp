#include "platform/PageFetcher.h"

#include "tests/support/HostileServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::HostileServer;

namespace {

// Waits (bounded) for the worker to finish.
bool finished(const PageFetch& fetch)
{
    for (int i = 0; i < 3000 && !fetch.done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fetch.done();
}

} // namespace

// A page is held in memory only up to the bound: a longer declared or sent body is an error,
// and the server never gets to send much more than the bound.
TEST(PageFetchBound, LongPagesAreRefused)
{
    constexpr int64_t kCap = PageFetch::kMaxBytes;
    constexpr int64_t kSocketSlack = 16 << 20;
    const struct {
        const char* name;
        HostileServer::Reply reply;
        bool ok;
    } cases[] = {
        {"exactly the bound", {200, "<p>", -2, kCap}, true},
        {"one byte past the bound", {200, "<p>", -2, kCap + 1}, false},
        {"2 GiB announced", {200, "<p>", -2, int64_t(2) << 30}, false},
        {"no length and no end", {200, "<p>", -1, HostileServer::kMaxBodyBytes}, false},
    };
    HostileServer server;
    ASSERT_TRUE(server.running());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/page.html", c.reply);
        server.resetCounts();
        auto fetch = PageFetch::start(server.url("/page.html"));
        ASSERT_TRUE(finished(*fetch));
        EXPECT_EQ(fetch->ok(), c.ok) << fetch->error();
        EXPECT_LE(int64_t(fetch->body().size()), kCap);
        EXPECT_LE(server.bytesSent("/page.html"), kCap + kSocketSlack);
    }
}

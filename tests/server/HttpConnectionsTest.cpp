/*
 * Tests the server's HTTP handling over raw sockets: pipelining, byte ranges, malformed requests,
 * the limit per address, and a crowd of idle and slow clients. Raw connections are used because a
 * normal client library would not send such requests or keep sockets in these states. Each test
 * calls start() with its own options, then writes request text and reads the answers back from the
 * same connection.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RawHttp.h"
#include "ServerFixture.h"
#include "net/envelope/Envelope.h"
#include "server/core/OpenFileLimit.h"

namespace servertest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class HttpConnections : public ::testing::Test {
protected:
    ServerTest env;
    std::string file;
    std::unique_ptr<RunningServer> server;

    void SetUp() override {
        // The repeating alphabet makes neighbouring bytes differ, so a range that is off by one
        // gives the wrong text: bytes 10-19 are "klmnopqrst".
        for (int i = 0; i < 2000; ++i) file.push_back(static_cast<char>('a' + i % 26));
        writeFile(env.content.contentDir / "GDT" / "letters.bin", file);
    }
    // Starting is left to the tests, since some of them change the options first.
    void start(server::ServerOptions options) { server = std::make_unique<RunningServer>(std::move(options)); }
    std::string login() const {
        return "data=" + envelope::encodeRequest(std::string(R"({"mode": "login", "userId": ""})"));
    }
};

TEST_F(HttpConnections, PipelinedRequestsAreAnsweredInOrder) {
    start(env.options());
    RawConnection connection(server->port());
    std::string batch;
    std::vector<int> expected;
    // Requests for a file, a login and a missing file take turns and go out in one batch before
    // any answer is read. The mixed statuses and bodies would show answers that came back out of
    // order.
    for (int i = 0; i < 50; ++i) {
        switch (i % 3) {
        case 0: batch += getRequest("/content/GDT/letters.bin"), expected.push_back(200); break;
        case 1: batch += postRequest("/gdt", login()), expected.push_back(200); break;
        default: batch += getRequest("/content/missing-" + std::to_string(i)), expected.push_back(404); break;
        }
    }
    ASSERT_TRUE(connection.send(batch));
    for (int i = 0; i < 50; ++i) {
        const auto reply = connection.read();
        ASSERT_TRUE(reply) << "answer " << i;
        EXPECT_EQ(reply->status, expected[i]) << "answer " << i;
        if (i % 3 == 0) {
            EXPECT_EQ(reply->body, file);
        } else if (i % 3 == 1) {
            EXPECT_TRUE(envelope::decodeReply(reply->body).has_value()) << "answer " << i;
        }
    }
}

TEST_F(HttpConnections, OneRangeIsServedExactlyOthersGetTheWholeFile) {
    start(env.options());
    struct Case {
        std::string headers;
        int status;
        std::string body;
        std::string contentRange;
    };
    // The last byte of the 2000 is 1999, so an end of 99999 is cut to 1999, "-5" starts at 2000 -
    // 5 = 1995, and a start of 2000 is already outside and gets 416. Several ranges, a reversed
    // range, an unknown unit, an overlong number or an If-Range value that does not match give the
    // whole file with 200.
    const Case cases[] = {
        {"Range: bytes=10-19\r\n", 206, file.substr(10, 10), "bytes 10-19/2000"},
        {"Range: bytes=1990-\r\n", 206, file.substr(1990), "bytes 1990-1999/2000"},
        {"Range: bytes=-5\r\n", 206, file.substr(1995), "bytes 1995-1999/2000"},
        {"Range: bytes=1995-99999\r\n", 206, file.substr(1995), "bytes 1995-1999/2000"},
        {"Range: bytes=2000-\r\n", 416, "", "bytes */2000"},
        {"Range: bytes=0-1,5-6\r\n", 200, file, ""},
        {"Range: bytes=" + std::string(4000, '1') + "-\r\n", 200, file, ""},
        {"Range: bytes=9-3\r\n", 200, file, ""},
        {"Range: pages=1-2\r\n", 200, file, ""},
        {"Range: bytes=10-19\r\nIf-Range: \"old\"\r\n", 200, file, ""},
    };
    // One connection for all: a wrong length would garble every answer after it.
    RawConnection connection(server->port());
    for (const auto& c : cases) {
        ASSERT_TRUE(connection.send(getRequest("/content/GDT/letters.bin", c.headers))) << c.headers;
        const auto reply = connection.read();
        ASSERT_TRUE(reply) << c.headers;
        EXPECT_EQ(reply->status, c.status) << c.headers;
        // The body of a 416 answer is left open; its status and Content-Range are still checked.
        if (c.status != 416) {
            EXPECT_EQ(reply->body, c.body) << c.headers;
        }
        EXPECT_EQ(reply->headers.count("content-range") ? reply->headers.at("content-range") : "", c.contentRange)
            << c.headers;
    }
    // A thousand ranges cost one answer of the file's own size.
    std::string many = "Range: bytes=0-1999";
    // The header ends up with 1001 ranges. Answered one by one they would come to 1001 * 2000
    // bytes, about 2 MB, instead of 2000.
    for (int i = 0; i < 1000; ++i) many += ",0-1999";
    ASSERT_TRUE(connection.send(getRequest("/content/GDT/letters.bin", many + "\r\n")));
    const auto reply = connection.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body.size(), file.size());
}

TEST_F(HttpConnections, BadRequestsGetAClientErrorAndTheServerGoesOn) {
    start(env.options());
    struct Case {
        std::string request;
        int status;
    };
    // The second 413 case sends no length in advance: its single chunk is 0x200000 bytes, 2 MiB,
    // so the limit must also hold while a body is arriving. The form that cannot be decoded still
    // gets 200, because as an HTTP request it is well formed.
    const Case cases[] = {
        {"NONSENSE\r\n\r\n", 400},
        {"GET /content/info.dat HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(40000, 'p') + "\r\n\r\n", 431},
        {"POST /gdt HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
        {"POST /gdt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n200000\r\n" + std::string(0x200000, 'A') +
             "\r\n0\r\n\r\n",
         413},
        {"POST /gdt HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nabcde", 400},
        {"GET /gdt HTTP/1.1\r\nHost: x\r\n\r\n", 404},
        {postRequest("/gdt", "data=%%%%"), 200},
        {postRequest("/nowhere", "x"), 404},
    };
    for (const auto& c : cases) {
        RawConnection connection(server->port());
        // The result of send is ignored on purpose: the server may answer and stop reading before
        // a large request has been written completely. What counts is the reply. Each case has its
        // own connection, as one may be closed after an error.
        connection.send(c.request);
        const auto reply = connection.read();
        ASSERT_TRUE(reply) << c.request.substr(0, 60);
        EXPECT_EQ(reply->status, c.status) << c.request.substr(0, 60);
    }
    EXPECT_EQ(httpGet(server->url("/content/GDT/letters.bin")).body, file);
}

TEST_F(HttpConnections, OneAddressMayHoldOnlySoManyConnections) {
    auto options = env.options();
    options.maxPerAddress = 3;
    start(options);
    std::vector<RawConnection> held;
    for (int i = 0; i < 3; ++i) held.emplace_back(server->port());
    RawConnection extra(server->port());
    EXPECT_TRUE(extra.closedWithin(5s)) << "a fourth connection is closed at once";
    for (auto& connection : held) {
        ASSERT_TRUE(connection.send(getRequest("/content/GDT/letters.bin")));
        EXPECT_EQ(connection.read()->status, 200);
    }
    held.pop_back();
    // The server notices the hang-up on its own loop; give it a moment.
    std::optional<RawResponse> reply;
    // An attempt made too early is turned away and yields no reply, so the loop tries again, up to
    // 50 times with 200 ms of waiting each.
    for (int attempt = 0; attempt < 50 && !reply; ++attempt) {
        RawConnection again(server->port());
        again.send(getRequest("/content/GDT/letters.bin"));
        reply = again.read(200ms);
    }
    ASSERT_TRUE(reply) << "a freed place can be taken again";
    EXPECT_EQ(reply->status, 200);
}

TEST_F(HttpConnections, IdleAndSlowClientsNeitherStallOthersNorStayForever) {
    // 2,000 idle, 200 slow and 50 normal connections make 2,250, or 4,500 sockets with both ends
    // counted.
    ASSERT_GE(server::raiseOpenFileLimit(), 6000) << "the test holds about 5,000 sockets";
    auto options = env.options();
    // Zero lifts the limit per address, which these connections from a single address would
    // otherwise run into.
    options.maxPerAddress = 0;
    options.requestDeadline = 2s;
    start(options);

    std::vector<RawConnection> idle;
    idle.reserve(2000);
    for (int i = 0; i < 2000; ++i) {
        idle.emplace_back(server->port());
        ASSERT_TRUE(idle.back().connected()) << i;
        // Each has been used once, as a kept-alive connection of a real client would have been.
        if (i % 10 == 0) {
            ASSERT_TRUE(idle.back().send(getRequest("/content/info.dat")));
            ASSERT_TRUE(idle.back().read()) << i;
        }
    }

    // The path and the extra header alone come to more than 50 bytes. At one byte a second the
    // request cannot be complete before the 2 s deadline.
    const std::string slowRequest = getRequest("/content/GDT/letters.bin", "X-Slow: " + std::string(20, 's') + "\r\n");
    std::vector<RawConnection> slow;
    for (int i = 0; i < 200; ++i) slow.emplace_back(server->port());
    std::atomic<bool> done{false};
    const auto slowStart = Clock::now();
    std::thread dripper([&] {
        for (size_t byte = 0; byte < slowRequest.size() && !done; ++byte) {
            for (auto& connection : slow) connection.send(slowRequest.substr(byte, 1));
            // The pause of one second is cut into ten so that the thread notices done quickly and
            // the join stays short.
            for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(100ms);
        }
    });

    // Each thread writes to its own inner vector and the outer one keeps its size, so no lock is
    // needed; the shared failure count is atomic.
    std::vector<std::vector<double>> latencies(50);
    std::atomic<int> failures{0};
    std::vector<std::thread> normal;
    for (int t = 0; t < 50; ++t) {
        normal.emplace_back([&, t] {
            RawConnection connection(server->port());
            const auto until = Clock::now() + 3s;
            // Three seconds of load run past the 2 s deadline, so the normal clients are also
            // measured while the slow ones are being dropped.
            while (Clock::now() < until) {
                const auto begin = Clock::now();
                const bool sent = connection.send(getRequest("/content/GDT/letters.bin"));
                const auto reply = connection.read(5s);
                if (!sent || !reply || reply->status != 200 || reply->body != file) {
                    ++failures;
                    return;
                }
                latencies[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
                std::this_thread::sleep_for(5ms);
            }
        });
    }
    for (auto& thread : normal) thread.join();
    EXPECT_EQ(failures, 0);

    std::vector<double> all;
    for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
    ASSERT_GT(all.size(), 1000u);
    std::sort(all.begin(), all.end());
    // The index picks the value that 99% of the sorted times do not exceed: with 2000 samples it
    // is 1980. The size check above keeps the index valid and the figure meaningful.
    EXPECT_LT(all[all.size() * 99 / 100], 50.0) << "p99 in ms over " << all.size() << " requests";

    // The slow ones are gone at their deadline (2 s after their first byte), however steadily
    // their bytes came; without a deadline each would stay as long as it kept dripping.
    int dropped = 0;
    for (auto& connection : slow) {
        // The wait is measured from one common end, 4 s after the dripping began, so 200 checks do
        // not add up to 200 waits. Once that moment has passed, each remaining connection still
        // gets 1 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slowStart + 4s - Clock::now());
        dropped += connection.closedWithin(std::max(left, std::chrono::milliseconds(1))) ? 1 : 0;
    }
    // Set only after the count, so that the slow clients go on sending while their closing is
    // awaited.
    done = true;
    dripper.join();
    EXPECT_EQ(dropped, 200);

    // The idle ones were left alone (their time-out is far off) and still work.
    for (int i : {0, 999, 1999}) {
        // Connection 0 made a request earlier, while 999 and 1999 never did; both kinds must have
        // survived the deadline.
        ASSERT_TRUE(idle[static_cast<size_t>(i)].send(getRequest("/content/info.dat"))) << i;
        const auto reply = idle[static_cast<size_t>(i)].read();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->status, 200);
    }
}

} // namespace
} // namespace servertest

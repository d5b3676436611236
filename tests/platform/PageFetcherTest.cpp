/*
 * Exercises PageFetch against local servers: which redirects it follows and how large a body it
 * accepts. Each fetch runs on a worker, so a test starts it, polls done() through waitFor, and
 * only then reads ok(), error() and body(). The redirect test also changes the shared engine
 * settings to trust its own certificate and puts them back afterwards.
 */
#include "engine/Settings.h"
#include "platform/PageFetcher.h"

#include "tests/support/HostileServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Waits for the worker; the fetch has its own time-out, this only bounds the test.
bool waitFor(const PageFetch& fetch)
{
    // 2000 naps of 5 ms give the worker at least 10 seconds.
    for (int i = 0; i < 2000 && !fetch.done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Asks again, so that a fetch ending during the last nap still counts.
    return fetch.done();
}

} // namespace

TEST(PageFetcher, RedirectsFromHttpsStayOnHttps)
{
    // The scheme is matched without regard to case, and an address without one is treated like
    // http.
    const struct {
        const char* url;
        const char* allowed;
    } cases[] = {
        {"https://example.test/news", "https"},
        {"HTTPS://example.test/news", "https"},
        {"http://example.test/news", "http,https"},
        {"example.test/news", "http,https"},
    };
    for (const auto& c : cases) EXPECT_STREQ(PageFetch::redirectProtocols(c.url), c.allowed) << c.url;
}

// Over loopback: a self-signed certificate for 127.0.0.1 is its own trust anchor.
TEST(PageFetcher, FollowsOnlySafeRedirects)
{
    const testsupport::TempDir dir("gdt-pagefetch");
    const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
    // The address must appear as a subjectAltName because the URLs name the host by IP, and -nodes
    // leaves the key without a passphrase so the server can load it unattended.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                           "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1")
                              .c_str()),
              0);

    httplib::Server plain;
    httplib::SSLServer secure(cert.c_str(), key.c_str());
    ASSERT_TRUE(secure.is_valid());
    // Binding comes before the base addresses are built, as the system picks the ports.
    const int plainPort = plain.bind_to_any_port("127.0.0.1");
    const int securePort = secure.bind_to_any_port("127.0.0.1");
    const std::string plainBase = "http://127.0.0.1:" + std::to_string(plainPort);
    const std::string secureBase = "https://127.0.0.1:" + std::to_string(securePort);
    // Both servers get the same routes, so each redirect can be tried from either scheme. The
    // handlers hold the base strings by reference, so those must outlive the serving threads.
    for (httplib::Server* server : {&plain, static_cast<httplib::Server*>(&secure)}) {
        server->Get("/news", [](const httplib::Request&, httplib::Response& res) { res.set_content("news", "text/html"); });
        server->Get("/to-plain", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plainBase + "/news"); });
        server->Get("/to-secure", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(secureBase + "/news"); });
        server->Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    }
    // listen_after_bind blocks until stop(), hence a thread for each server.
    std::thread servePlain([&] { plain.listen_after_bind(); });
    std::thread serveSecure([&] { secure.listen_after_bind(); });

    // A full copy, since the settings object is shared by the whole process.
    engine::Settings saved = engine::Settings::shared();
    // Without this the self-signed certificate would be rejected, and the HTTPS cases would fail
    // before any redirect was tested.
    engine::Settings::shared().caBundlePath = cert;
    const struct {
        std::string url;
        bool loads;
    } cases[] = {
        {secureBase + "/to-secure", true},
        {secureBase + "/to-plain", false},
        {secureBase + "/to-file", false},
        {plainBase + "/to-secure", true},
        {plainBase + "/to-plain", true},
        {plainBase + "/to-file", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto fetch = PageFetch::start(c.url);
        ASSERT_TRUE(waitFor(*fetch));
        EXPECT_EQ(fetch->ok(), c.loads) << fetch->error();
        // A refused redirect must leave the body empty as well as report failure.
        EXPECT_EQ(fetch->body(), c.loads ? "news" : "");
    }
    engine::Settings::shared() = saved;

    // Both servers must stop before the joins, or the joins would wait forever.
    plain.stop();
    secure.stop();
    servePlain.join();
    serveSecure.join();
}

// A page is held in memory only up to the bound: a longer declared or sent body is an error,
// and the server never gets to send much more than the bound.
TEST(PageFetchBound, LongPagesAreRefused)
{
    constexpr int64_t kCap = PageFetch::kMaxBytes;
    // 16 MiB of allowance for bytes the server has already handed to the socket when the client
    // gives up.
    constexpr int64_t kSocketSlack = 16 << 20;
    const struct {
        const char* name;
        testsupport::HostileServer::Reply reply;
        bool ok;
    } cases[] = {
        {"exactly the bound", {200, "<p>", -2, kCap}, true},
        {"one byte past the bound", {200, "<p>", -2, kCap + 1}, false},
        {"2 GiB announced", {200, "<p>", -2, int64_t(2) << 30}, false},
        {"no length and no end", {200, "<p>", -1, testsupport::HostileServer::kMaxBodyBytes}, false},
    };
    testsupport::HostileServer server;
    ASSERT_TRUE(server.running());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve("/page.html", c.reply);
        // Clears the counts of the previous case, as all cases use the same path.
        server.resetCounts();
        auto fetch = PageFetch::start(server.url("/page.html"));
        ASSERT_TRUE(waitFor(*fetch));
        EXPECT_EQ(fetch->ok(), c.ok) << fetch->error();
        // An accepted page arrives whole, and a refused one leaves no partial body behind.
        EXPECT_EQ(int64_t(fetch->body().size()), c.ok ? kCap : 0);
        EXPECT_LE(server.bytesSent("/page.html"), kCap + kSocketSlack);
    }
}

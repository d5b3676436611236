/*
 * Starts a real game server with a certificate made on the spot and checks that the HTTP client
 * accepts it only for the right host name and the right CA. SetUp builds two CAs and one server
 * certificate signed by the first; the second CA gives the tests a wrong issuer and a wrong key.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ServerFixture.h"

namespace servertest {
namespace {

// A throw-away CA and a server certificate for "gdt.test", made with the openssl command.
class Tls : public ::testing::Test {
protected:
    ServerTest env;
    // Members are initialised in order of declaration, so env has to stay above dir.
    std::filesystem::path dir = env.dir.path() / "tls";

    // True only for exit status 0, so a missing openssl program also ends in a failed assertion.
    static bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    void makeCa(const std::string& name) {
        const auto base = (dir / name).string();
        ASSERT_TRUE(run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + " -keyout " + base +
                        ".key -out " + base + ".pem"));
    }

    void SetUp() override {
        std::filesystem::create_directories(dir);
        makeCa("test-ca");
        makeCa("other-ca");
        const auto d = dir.string();
        // The client compares the host name with subjectAltName; CA:FALSE makes this a plain
        // server certificate.
        writeFile(dir / "ext.cnf", "subjectAltName=DNS:gdt.test\nbasicConstraints=CA:FALSE\n");
        ASSERT_TRUE(run("openssl req -newkey rsa:2048 -nodes -subj /CN=gdt.test -keyout " + d + "/server.key -out " + d +
                        "/server.csr"));
        ASSERT_TRUE(run("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/test-ca.pem -CAkey " + d +
                        "/test-ca.key -CAcreateserial -days 2 -extfile " + d + "/ext.cnf -out " + d + "/server.pem"));
    }
};

TEST_F(Tls, ClientVerifiesCertificateAndHostName) {
    auto options = env.options();
    options.certFile = dir / "server.pem";
    options.keyFile = dir / "server.key";
    RunningServer server(options);
    const std::string port = std::to_string(server.port());

    HttpOptions trusted;
    trusted.caFile = (dir / "test-ca.pem").string();
    // Sends the name to the loopback address without DNS, while the URL keeps the name that is
    // verified.
    trusted.resolve = "gdt.test:" + port + ":127.0.0.1";
    auto ok = httpGet("https://gdt.test:" + port + "/content/info.dat", trusted);
    EXPECT_EQ(ok.code, CURLE_OK) << curl_easy_strerror(ok.code);
    EXPECT_EQ(ok.status, 200);

    HttpOptions wrongHost = trusted;
    // Same CA, but the certificate does not list other.test.
    wrongHost.resolve = "other.test:" + port + ":127.0.0.1";
    EXPECT_EQ(httpGet("https://other.test:" + port + "/content/info.dat", wrongHost).code, CURLE_PEER_FAILED_VERIFICATION);

    HttpOptions unknownCa = trusted;
    unknownCa.caFile = (dir / "other-ca.pem").string();
    EXPECT_EQ(httpGet("https://gdt.test:" + port + "/content/info.dat", unknownCa).code, CURLE_PEER_FAILED_VERIFICATION);

    // Plain HTTP to the TLS port gets no answer.
    EXPECT_NE(httpGet("http://127.0.0.1:" + port + "/content/info.dat").status, 200);
}

TEST_F(Tls, AKeyThatDoesNotMatchStopsTheStart) {
    auto options = env.options();
    options.certFile = dir / "server.pem";
    // A readable key of another certificate, so only the pairing is wrong.
    options.keyFile = dir / "other-ca.key";
    EXPECT_THROW(server::GameServer{options}, std::exception);
}

} // namespace
} // namespace servertest

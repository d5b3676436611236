#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace testsupport {

// A throw-away PostgreSQL server in a fresh folder: initdb, then the server on a Unix socket in
// that folder only (no TCP port). As root it runs as an unprivileged system user, since the
// server refuses root. Stopped and removed with the object; it dies with the test process.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool running() const { return server_ > 0; }
    // Why it did not start, with what the programs printed.
    const std::string& error() const { return error_; }
    // A new empty database; its libpq address, or empty (then error() says why).
    std::string createDatabase(const std::string& name);
    std::string url(const std::string& database) const;
    const std::filesystem::path& dir() const { return dir_; }
    // Fast shutdown, a bounded wait, then SIGKILL.
    void stop();

private:
    std::filesystem::path dir_;
    pid_t server_ = -1;
    std::string error_;
};

// The newest /usr/lib/postgresql/<version>/bin that holds initdb and postgres, or empty.
std::filesystem::path postgresBinDir();

} // namespace testsupport

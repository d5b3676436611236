/*
 * Brings up a private PostgreSQL server for tests, all in the constructor: find the programs, make
 * a folder, run initdb to its end, start postgres and ping it until it accepts connections. A
 * failing step puts its reason in error_ and returns with running() false, so callers check that
 * first. server_ holds the child's pid, or -1 once it is reaped, which tells stop() whether there
 * is anything to signal. The destructor stops the server and then removes the folder.
 */
#include "tests/support/PostgresCluster.h"

#include "tests/support/TempDir.h"

#include <libpq-fe.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    bool change = false;
};

// PostgreSQL will not run as root; the system's own account for it, else nobody.
Identity unprivileged() {
    Identity id;
    // Without root there is no identity to change, so the programs run as the current user.
    if (::geteuid() != 0) return id;
    for (const char* name : {"postgres", "nobody"}) {
        if (const passwd* user = ::getpwnam(name)) {
            id.uid = user->pw_uid;
            id.gid = user->pw_gid;
            id.change = true;
            return id;
        }
    }
    // Root with neither account ends here with change false; initdb then refuses to run and its
    // message reaches error_.
    return id;
}

// Starts `args` in `dir` as `id`, output to `log`. Everything is prepared before fork.
pid_t spawn(std::vector<std::string> args, const std::filesystem::path& dir, const std::filesystem::path& log,
            const Identity& id, int deathSignal) {
    // The pointers refer to the strings in args, which is why it is taken by value and left alone
    // until exec. Allocating after fork could hang the child if another thread held the heap lock
    // at that moment.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Opened before the identity change, so the child needs no right to the file itself. The
    // copies made by dup2 lose the close-on-exec flag and survive exec. Appending lets initdb and
    // postgres share one log.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups go first and the user last: after setuid the process may no longer change its
        // groups.
        if (id.change && (::setgroups(0, nullptr) != 0 || ::setgid(id.gid) != 0 || ::setuid(id.uid) != 0)) ::_exit(124);
        // Set after the identity change, which clears it.
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (::getppid() != parent) ::_exit(126);
        if (::chdir(dir.c_str()) != 0) ::_exit(123);
        if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) ::_exit(125);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    // A failed fork returns -1 like a failed open. A failure in the child appears later, as an
    // exit status from 123 to 127.
    return child;
}

bool waitFor(pid_t child, double seconds, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The child has not been reaped here, so the caller must still kill it and wait for it.
    return false;
}

} // namespace

std::filesystem::path postgresBinDir() {
    std::filesystem::path best;
    int bestVersion = -1;
    std::error_code error;
    // With the error code a missing folder gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
        const auto bin = entry.path() / "bin";
        // Compared as numbers, 16 beats 9, which text order would reverse; "9.6" counts as 9.
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion && ::access((bin / "initdb").c_str(), X_OK) == 0 &&
            ::access((bin / "postgres").c_str(), X_OK) == 0) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

PostgresCluster::PostgresCluster() {
    const auto bin = postgresBinDir();
    if (bin.empty()) {
        error_ = "no PostgreSQL server programs under /usr/lib/postgresql/*/bin (scripts/setup installs them)";
        return;
    }
    const Identity id = unprivileged();
    // As root the test's own temporary folder is closed to the server's user; /tmp is open to all.
    const auto base = id.change ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    // mkdtemp writes the real name over the X characters, so the string must be writable and holds
    // the folder's path afterwards.
    std::string pattern = (base / "gdt-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error_ = "mkdtemp failed: " + pattern;
        return;
    }
    dir_ = pattern;
    // mkdtemp gives the folder mode 0700 and the current owner, so the child could not enter it as
    // another user without this.
    if (id.change && ::chown(dir_.c_str(), id.uid, id.gid) != 0) {
        error_ = "cannot hand " + dir_.string() + " to the database user";
        return;
    }
    const auto log = dir_ / "server.log";
    const auto data = dir_ / "data";
    int status = 0;
    const pid_t init = spawn({(bin / "initdb").string(), "-D", data.string(), "-U", "gdt", "-A", "trust", "-E", "UTF8",
                              "--locale=C", "--no-sync"},
                             dir_, log, id, SIGKILL);
    // The test for a failed spawn comes first because waitpid with -1 would reap whichever child
    // happened to end.
    if (init < 0 || !waitFor(init, 120, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (init > 0) {
            ::kill(init, SIGKILL);
            ::waitpid(init, &status, 0);
        }
        error_ = "initdb failed: " + readFile(log);
        return;
    }
    // The socket directory is the cluster's own folder (mode 0700): only its user and root reach
    // it, which is why trust authentication is enough for a throw-away server.
    server_ = spawn({(bin / "postgres").string(), "-D", data.string(), "-k", dir_.string(), "-c", "listen_addresses=",
                     "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
                     "max_connections=300", "-c", "unix_socket_permissions=0700"},
                    dir_, log, id, SIGQUIT);
    if (server_ < 0) {
        error_ = "cannot start postgres";
        return;
    }
    // initdb creates the "postgres" database, so it can be asked for before any test database
    // exists.
    const std::string probe = url("postgres");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PQping(probe.c_str()) == PQPING_OK) return;
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            // The pid is reaped and may be reused, so stop() must not signal it.
            server_ = -1;
            error_ = "postgres exited: " + readFile(log);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The log is read before stop(), so the message shows the state at the timeout without the
    // shutdown lines.
    error_ = "postgres did not answer in time: " + readFile(log);
    stop();
}

PostgresCluster::~PostgresCluster() {
    stop();
    if (!dir_.empty()) {
        // The error code keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string PostgresCluster::url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_.string() + "&user=gdt";
}

std::string PostgresCluster::createDatabase(const std::string& name) {
    if (!running()) return {};
    PGconn* conn = PQconnectdb(url("postgres").c_str());
    // The name comes from the test itself; quoting keeps odd characters harmless anyway.
    const std::string sql = "CREATE DATABASE \"" + name + "\"";
    // A failed connection leaves the result null, which PQclear accepts. The connection object
    // still holds the reason, so it is read before PQfinish frees it.
    PGresult* result = PQstatus(conn) == CONNECTION_OK ? PQexec(conn, sql.c_str()) : nullptr;
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) error_ = "cannot create database " + name + ": " + PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    return ok ? url(name) : std::string();
}

void PostgresCluster::stop() {
    if (server_ <= 0) return;
    int status = 0;
    ::kill(server_, SIGINT);
    // SIGKILL cannot be ignored, so the wait after it needs no limit; it also reaps the child.
    if (!waitFor(server_, 20, &status)) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, &status, 0);
    }
    server_ = -1;
}

} // namespace testsupport

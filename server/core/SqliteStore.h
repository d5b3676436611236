#pragma once

#include <filesystem>
#include <string>

#include "server/core/Store.h"

namespace server {

// The embedded store: `DIR/gdt.sqlite3` in WAL mode, one connection per concurrent command.
// Readers never wait; writers take the write lock at BEGIN IMMEDIATE and wait for it up to the
// busy time-out, so no lock is held in the process around commands.
class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::filesystem::path& dataDir);

    void migrate() override;

    static constexpr const char* kFileName = "gdt.sqlite3";

protected:
    std::unique_ptr<Connection> connect() override;
    std::string storageProblems() override;

private:
    std::filesystem::path file_;
};

} // namespace server

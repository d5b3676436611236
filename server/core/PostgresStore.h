#pragma once

#include <string>

#include "server/core/Store.h"

namespace server {

// The shared store: one PostgreSQL database for any number of server processes. Transactions
// run at REPEATABLE READ; a serialization failure, a deadlock or a dropped connection reruns the
// command on a fresh snapshot (and, if need be, a fresh connection).
class PostgresStore : public Store {
public:
    // `url` is a libpq connection URI, e.g. postgresql:///gdt?host=/run/socket-dir
    explicit PostgresStore(std::string url);

    void migrate() override;

protected:
    std::unique_ptr<Connection> connect() override;
    std::string storageProblems() override { return {}; }

private:
    std::string url_;
};

} // namespace server

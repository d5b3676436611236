#pragma once

#include <span>

namespace server {

// One schema step in each back end's dialect. Steps run in order, each in its own transaction,
// and the store records the number of the last one applied; a store from a newer server is refused.
struct Migration {
    const char* sqlite;
    const char* postgres;
};

std::span<const Migration> migrations();

// The schema version this build writes.
int schemaVersion();

} // namespace server

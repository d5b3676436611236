#pragma once

namespace server {

class Database;

// Creates the tables on a new file and applies every later migration in order; each migration
// runs in its own transaction and bumps PRAGMA user_version. Refuses a file from a newer server.
void migrate(Database& db);

// The schema version this build writes.
int schemaVersion();

} // namespace server

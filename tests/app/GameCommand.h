#pragma once

#include "tests/support/ServerProcess.h"

#include <string>

// Sends one game command (JSON text) through the shared envelope; the decoded reply text, empty
// on a transfer failure.
std::string callServer(const testsupport::ServerProcess& server, const std::string& requestJson);

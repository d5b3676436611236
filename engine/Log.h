#pragma once

#include <functional>
#include <string>

namespace engine {

// One line for whoever runs the program (standard error): assets and files that were refused,
// with the file and the reason.
void logLine(const std::string& line);

// Tests catch the lines; an empty sink restores standard error.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);

} // namespace engine

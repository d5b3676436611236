#pragma once

#include <string>
#include <vector>

namespace content {

// The full path of an installed program found through PATH, empty when there is none.
std::string findProgram(const std::string& name);
// Runs the program with the argument vector (no shell) and waits; throws ContentError naming
// `what` when it cannot start or does not exit with 0.
void runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& what);

} // namespace content

#pragma once

#include <functional>
#include <string>
#include <vector>

// Starting helper programs without a shell: the argument vector reaches the program as it is,
// so no text in it can become a command.
namespace process {

// Starts argv[0] (searched in PATH) and returns at once; the child is reaped in the
// background. Calls `onExit` from that background thread when the child ends (it must only
// mark state). False when the program could not be started.
bool spawnDetached(const std::vector<std::string>& argv, std::function<void(int status)> onExit = {});

// The full path of a program found in PATH, empty when none.
std::string findInPath(const std::string& program);

} // namespace process

#pragma once

#include <string>
#include <string_view>

namespace engine {

// Function keys ("f5", "f9") reach the game as a notification of this name whose object is a
// String with the key's name; the window and the test driver post the same.
constexpr const char* kFunctionKeyNotification = "engine.functionKey";

bool isFunctionKey(std::string_view name);
void postFunctionKey(const std::string& name);
// The key's name of a posted object; empty when it is no function key.
std::string readFunctionKey(const class Ref* object);

} // namespace engine

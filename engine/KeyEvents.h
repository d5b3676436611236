#pragma once

#include <string>

namespace engine {

class Ref;

// Desktop keys and the right mouse button reach the game as a notification of this name while
// no text field has the focus; its object is a Dictionary with "key" (one of the names below)
// and "down" (true on press, false on release).
constexpr const char* kKeyNotification = "engine.key";
constexpr const char* kKeySpace = "space";
constexpr const char* kKeyReturn = "return";
constexpr const char* kKeyControl = "control";
constexpr const char* kKeyA = "a";
constexpr const char* kRightClick = "right-click";

void postKey(const std::string& key, bool down);
// Reads a posted object; false when it is not a key event.
bool readKey(const Ref* object, std::string& key, bool& down);

} // namespace engine

#pragma once

#include <functional>

namespace engine {
class Dictionary;
class Node;
}

// Page number → maker of that page. The main layer opens only numbers registered here; a
// number nobody registered is a page that does not exist yet and a switch to it does nothing.
// A maker gets the parameters the page is opened with (may be none) and returns the new,
// autoreleased page, or none when it cannot be made.
namespace PageRegistry {

using Maker = std::function<engine::Node*(engine::Dictionary* params)>;

// Replaces any maker registered for the number before.
void registerPage(int number, Maker maker);
void unregisterPage(int number);
bool isRegistered(int number);
// Back to the program's own pages only (tests that replaced some).
void restoreBuiltPages();
// None when the number has no maker.
engine::Node* makePage(int number, engine::Dictionary* params);

} // namespace PageRegistry

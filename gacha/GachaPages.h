#pragma once

// Puts the lottery page (900) into the main layer's page registry and the shop into the
// overlay routes, so that the menu bar and the battle can open them. The application calls
// it once at start; calling it again changes nothing.
namespace gacha {

void install();

} // namespace gacha

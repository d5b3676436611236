#pragma once

class GlobalConfig;

// Connects the player state's window hooks (tutorials, talks, quest results) to the windows
// that show them. Calling it again changes nothing.
void installWindowPresenters(GlobalConfig& config);

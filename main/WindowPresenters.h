#pragma once

class GlobalConfig;

// Connects the player state's tutorial and talk hooks to the tutorial window. Calling it
// again changes nothing.
void installWindowPresenters(GlobalConfig& config);

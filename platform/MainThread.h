#pragma once

#include <functional>

// Delivery of platform results on the main thread, through the engine's scheduler: callers
// and callbacks never run inside each other, and worker threads never call the engine.
namespace main_thread {

// Runs `task` at the next frame step. Main thread only.
void post(std::function<void()> task);

// Calls `poll` at every frame step until it returns true. Main thread only; `poll` usually
// reads an atomic a worker thread sets.
void pollUntil(std::function<bool()> poll);

} // namespace main_thread

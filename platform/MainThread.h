#pragma once

#include <functional>

// Delivery of platform results on the main thread: callers and callbacks never run inside
// each other, and worker threads never call the engine. The queue is pumped by the engine's
// scheduler at every frame step, and by the shell itself while the director produces no
// frames (a movie stops the frame loop until its end is delivered).
namespace main_thread {

// Runs `task` at the next pump. Main thread only.
void post(std::function<void()> task);

// Calls `poll` at every pump until it returns true. Main thread only; `poll` usually reads
// an atomic a worker thread sets.
void pollUntil(std::function<bool()> poll);

// Runs the tasks posted before this call and the polls once.
void pump();

// Tasks and polls waiting.
size_t pendingCount();

} // namespace main_thread

#pragma once
// Two pieces of work at once, for steps that mostly wait for the disk.
#include <functional>

namespace qv {

// Runs first on a thread of its own and second on the calling thread, and returns once both
// have ended. When no thread can be started, first runs after second on the calling thread.
// An exception of either reaches the caller once both have ended (second's when both threw).
void SideBySide(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace qv

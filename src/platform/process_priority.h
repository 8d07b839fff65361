#pragma once
// The priority classes of scheduled runs, as nice values of the program's own process.
#include <optional>

namespace qv {

// Index 0 realtime, 1 high, 2 above normal, 3 normal, 4 below normal, 5 idle → nice -20,
// -10, -5, 0, 10, 19; other indices have none.
std::optional<int> NiceValueForPriority(int index);

// Sets the calling thread's nice value (on this platform nice is per thread, and the
// runs work on the window thread); other indices change nothing. What the system refuses
// (a lower nice value without the right to it) is ignored.
void ApplyBackupPriority(int index);

}  // namespace qv

/*
 * Turns a priority index into a nice value and applies it; an index outside 0 to 5 ends before the
 * system call.
 */
#include "platform/process_priority.h"

#include <sys/resource.h>

namespace qv {

std::optional<int> NiceValueForPriority(int index) {
  static constexpr int kNice[] = {-20, -10, -5, 0, 10, 19};
  if (index < 0 || index > 5) return std::nullopt;
  return kNice[index];
}

void ApplyBackupPriority(int index) {
  const std::optional<int> nice = NiceValueForPriority(index);
  if (!nice) return;
  ::setpriority(PRIO_PROCESS, 0, *nice);
}

}  // namespace qv

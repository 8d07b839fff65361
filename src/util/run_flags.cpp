#include "util/run_flags.h"

namespace qv {
bool IsBackingUp = false;
bool CancelBackup = false;
bool StartedFromCommandLine = false;
bool ExclusionsEnabled = false;
}  // namespace qv

#include "util/run_flags.h"

namespace qv {
bool IsBackingUp = false;
CancelFlag CancelBackup;
bool StartedFromCommandLine = false;
}  // namespace qv

#include "util/run_flags.h"

namespace qv {
bool StartedFromCommandLine = false;
bool ExclusionsEnabled = false;
}  // namespace qv

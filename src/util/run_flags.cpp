#include "util/run_flags.h"

namespace qv {
bool StartedFromCommandLine = false;
}  // namespace qv

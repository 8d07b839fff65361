/*
 * Keeps one global set of statistics, reset by assignment so that references to its members stay
 * bound.
 */
#include "engine/run_counters.h"

namespace qv {

RunCounts Counts;

void ResetRunCounters() { Counts = RunCounts(); }

}  // namespace qv

#pragma once
// Per-file chores of a run kept cheap: the window is pumped often enough to stay responsive
// but not once per file, and the time text of the log lines is built once per second.
#include <QString>

namespace qv {

// Pumps window messages when at least a few milliseconds have passed since the last pump
// of the run (at once on the first call). Nothing on a thread without a pump hook: a run's
// own thread and its workers never pump.
void PumpWhenDue();

// A new run: its first pump is not held back and its time text is built afresh.
void ResetRunPacing();

// The time text at the start of a decision line (LogNow), rebuilt when the clock's second
// changes. Each thread keeps its own.
const QString& LineTime();

}  // namespace qv

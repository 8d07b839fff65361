#pragma once
// Per-file chores of a run kept cheap: the time text of the log lines is built once per
// second.
#include <QString>

namespace qv {

// A new run: its time text is built afresh.
void ResetRunPacing();

// The time text at the start of a decision line (LogNow), rebuilt when the clock's second
// changes. Each thread keeps its own.
const QString& LineTime();

}  // namespace qv

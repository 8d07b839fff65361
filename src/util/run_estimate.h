#pragma once
// A run's rate and time left, from its totals so far and the time since it started: the same
// figures for the window and the terminal.
#include <QString>
#include <QtGlobal>

#include "util/progress_sink.h"

namespace qv {

struct RunEstimate {
  qint64 rate = -1;      // bytes a second; -1 before a second has passed
  qint64 timeLeft = -1;  // milliseconds for the files known so far; -1 when it cannot be told
};

// totals: the run's so far; fileSize and fileDone: the file being copied, whose bytes are
// not in the totals yet; elapsed: milliseconds since the run started. The file being copied
// takes what its bytes left take at the rate so far; the other files left what a file took
// on average.
RunEstimate EstimateRun(const RunTotals& totals, qint64 fileSize, qint64 fileDone, quint64 elapsed);

// "1:05" or "2:03:05": a time left of milliseconds, in whole seconds rounded up.
QString TimeLeftText(qint64 milliseconds);

}  // namespace qv

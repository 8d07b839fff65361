/*
 * Works out a run's speed and time left from its totals, and writes a time as text. Neither
 * function keeps state, so callers pass fresh totals at each update.
 */
#include "util/run_estimate.h"

namespace qv {

RunEstimate EstimateRun(const RunTotals& totals, qint64 fileSize, qint64 fileDone,
                        quint64 elapsed) {
  RunEstimate estimate;
  if (elapsed < 1000) return estimate;
  const qint64 bytesDone = totals.bytesCopied + qMax<qint64>(0, fileDone);
  estimate.rate =
      static_cast<qint64>(static_cast<double>(bytesDone) * 1000.0 / static_cast<double>(elapsed));
  qint64 left = totals.filesFound - totals.filesDone;
  if (totals.filesDone <= 0 || left < 0) return estimate;
  double ms = 0;
  // With 4 of 10 files done after 10 s, a rate of 1000 and 3000 bytes left of the current file:
  // 3000 ms, plus 5 files at 2500 ms each, gives 15500 ms.
  if (left > 0 && fileDone < fileSize && estimate.rate > 0) {
    --left;
    ms += static_cast<double>(fileSize - fileDone) * 1000.0 / static_cast<double>(estimate.rate);
  }
  ms += static_cast<double>(elapsed) * static_cast<double>(left) /
        static_cast<double>(totals.filesDone);
  estimate.timeLeft = static_cast<qint64>(ms);
  return estimate;
}

QString TimeLeftText(qint64 milliseconds) {
  // Rounding up keeps 1 ms at "0:01"; "0:00" appears only for zero or less.
  const qint64 seconds = (qMax<qint64>(0, milliseconds) + 999) / 1000;
  const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  const QString ms = QStringLiteral("%1:%2")
                         .arg(m, h > 0 ? 2 : 1, 10, QLatin1Char('0'))
                         .arg(s, 2, 10, QLatin1Char('0'));
  return h > 0 ? QString::number(h) + QLatin1Char(':') + ms : ms;
}

}  // namespace qv

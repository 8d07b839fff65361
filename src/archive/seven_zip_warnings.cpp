/*
 * Reads the output in one pass with a single state, inside or outside a warning block: lines
 * inside are collected, while totals and loose warnings are tallied outside.
 */
#include "archive/seven_zip_warnings.h"

#include <algorithm>

namespace qv {
namespace {

// The number after prefix at the start of line, or -1.
int NumberAfter(QStringView line, QLatin1StringView prefix) {
  if (!line.startsWith(prefix)) return -1;
  QStringView rest = line.mid(prefix.size()).trimmed();
  qsizetype digits = 0;
  while (digits < rest.size() && rest[digits].isDigit()) ++digits;
  bool ok = false;
  const int n = rest.left(digits).toInt(&ok);
  // No digits, or a number too large for int, gives -1, so "WARNING: Cannot open x" counts as a
  // loose warning instead.
  return ok ? n : -1;
}

}  // namespace

ArchiverWarnings ReadArchiverWarnings(QStringView output) {
  ArchiverWarnings w;
  qint64 total = 0;
  int loose = 0;  // "WARNING: ..." lines written as the files were met
  bool inBlock = false;
  for (QStringView line : output.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line == QLatin1String("Scan WARNINGS for files and folders:") ||
        line == QLatin1String("WARNINGS for files:")) {
      inBlock = true;
      continue;
    }
    if (inBlock) {
      if (line.startsWith(QLatin1String("----"))) {
        inBlock = false;
      } else if (!line.isEmpty()) {
        w.lines.append(line.toString());
      }
      continue;
    }
    int n = NumberAfter(line, QLatin1StringView("Scan WARNINGS:"));
    if (n < 0) n = NumberAfter(line, QLatin1StringView("WARNING: Cannot open"));
    if (n >= 0) {
      total += n;
    } else if (line.startsWith(QLatin1String("WARNING:"))) {
      ++loose;
    }
  }
  // The tallies can describe the same files, so the largest is taken, not the sum: a total of 2
  // with 2 collected lines gives 2. Empty output still gives 1.
  const qint64 count = std::max<qint64>({total, qint64(w.lines.size()), qint64(loose), 1});
  w.count = int(std::min<qint64>(count, 0x7FFFFFFF));
  return w;
}

}  // namespace qv

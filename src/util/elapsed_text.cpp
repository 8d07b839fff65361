/*
 * Measures a run against the 32-bit tick count and words the result, changing form at one second
 * and at one minute.
 */
#include "util/elapsed_text.h"

#include "util/clock.h"
#include "util/locale_text.h"

namespace qv {
namespace {
constexpr quint64 kTickWrap = Q_UINT64_C(1) << 32;  // the tick count wraps like a 32-bit one
}  // namespace

quint64 ElapsedTicks(quint64 start) {
  quint64 now = TickCountNow();
  // Undoes one wrap: start 4294967000 and now 200 give 496. Longer spans lose whole multiples of
  // 2^32 ms, about 49.7 days.
  if (now < start) now += kTickWrap;
  return now - start;
}

QString ElapsedText(quint64 milliseconds) {
  if (milliseconds < 1000) return QString::number(milliseconds) + QStringLiteral(" 奈秒");
  if (milliseconds < 60000)
    return FixedDecimals(static_cast<double>(milliseconds) / 1000.0, 3) + QStringLiteral(" 秒");
  const quint64 minutes = milliseconds / 60000;
  const double seconds = static_cast<double>(milliseconds - 60000 * minutes) / 1000.0;
  QString text = GroupedInteger(static_cast<qint64>(minutes)) + QStringLiteral(" 分");
  // Exact minutes carry no seconds part: 180000 gives only the minutes.
  if (seconds != 0) {
    if (seconds == 1) {
      text += QStringLiteral(", 1 秒");
    } else {
      text += QStringLiteral(", ") + FixedDecimals(seconds, 3) + QStringLiteral(" 秒");
    }
  }
  return text;
}

}  // namespace qv

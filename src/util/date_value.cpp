/*
 * Converts between calendar dates and day counts by splitting a value into whole days and a
 * fraction counted in milliseconds. DatePart and TimePart round that fraction alike, so they agree
 * at midnight, and the other conversions build on them.
 */
#include "util/date_value.h"

#include <cmath>

namespace qv {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
}  // namespace

DateValue ToDateValue(const QDate& date, const QTime& time) {
  if (!date.isValid()) return 0;
  const qint64 days = kEpoch.daysTo(date);
  const qint64 ms = time.isValid() ? time.msecsSinceStartOfDay() : 0;
  // Negative values keep the time of day as a positive fraction below the day.
  if (days < 0) return static_cast<double>(days) - static_cast<double>(ms) / kMsPerDay;
  return static_cast<double>(days) + static_cast<double>(ms) / kMsPerDay;
}

DateValue ToDateValue(const QDateTime& wallClock) {
  return ToDateValue(wallClock.date(), wallClock.time());
}

QDate DatePart(DateValue value) {
  // Rejects NaN, infinity and huge values before the integer casts; year 9999 ends near day
  // 2958465, inside the limit.
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return {};
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  qint64 ms = std::llround(frac * kMsPerDay);
  // A fraction that rounds up to a full day carries into the date: 1.9999999999 gives day 2, and
  // TimePart gives 00:00 for it.
  if (ms >= kMsPerDay) whole += value < 0 ? -1 : 1;
  return kEpoch.addDays(static_cast<qint64>(whole));
}

QTime TimePart(DateValue value) {
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return {};
  double whole = std::trunc(value);
  qint64 ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  if (ms >= kMsPerDay) ms = 0;
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

bool InCalendar(DateValue value) {
  const QDate d = DatePart(value);
  return d.isValid() && d.year() >= 100 && d.year() <= 9999 && TimePart(value).isValid();
}

QDateTime FromDateValue(DateValue value) {
  if (!InCalendar(value)) return {};
  return QDateTime(DatePart(value), TimePart(value));
}

DateValue RoundToSecond(DateValue value) {
  const QDate d = DatePart(value);
  if (!d.isValid()) return value;
  QTime t = TimePart(value);
  const int s = (t.msecsSinceStartOfDay() + 500) / 1000;
  // 23:59:59.500 becomes second 86400, which QTime cannot hold, so it turns into the next day's
  // midnight.
  if (s >= 86400) return ToDateValue(d.addDays(1), QTime(0, 0));
  return ToDateValue(d, QTime::fromMSecsSinceStartOfDay(s * 1000));
}

// Qt counts Monday 1 to Sunday 7: Sunday gives 7 % 7 + 1 = 1, Saturday 7.
int WeekdaySundayFirst(const QDate& date) { return date.dayOfWeek() % 7 + 1; }

}  // namespace qv

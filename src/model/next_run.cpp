#include "model/next_run.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <numeric>
#include <optional>

#include "model/backup_job.h"
#include "util/clock.h"

namespace qv {
namespace {

// Times are whole milliseconds of wall-clock time since 1899-12-30 00:00, so that steps of
// minutes, hours, days and weeks are exact and comparisons do not depend on rounding.
using Ms = qint64;

constexpr Ms kDayMs = 86400000;
constexpr Ms kWeekMinutes = 7 * 1440;
const QDate kEpoch(1899, 12, 30);
const QDate kFirstDay(100, 1, 1);
const QDate kLastDay(9999, 12, 31);

// Month steps cannot be counted in advance, because a clamped day stays clamped, so they
// are taken one by one; a chain of whole months skips ahead once no clamping can follow.
// The Gregorian calendar repeats its dates and week days every 4800 months (400 years of
// 146,097 days, a whole number of weeks). Once the day of the month no longer changes (it
// only shrinks, so it changes at most three times), a chain of whole-month steps that
// finds no allowed day in 4800 steps finds none ever.
constexpr int kMonthCycle = 4800;
constexpr int kMaxWholeMonthSteps = 4 * (kMonthCycle + 1) + 64;
// Months together with a fixed part (which the editor never stores) change the day of the
// month at every step, so nothing can be skipped. Such a walk may take this many steps:
// enough for monthly steps from 1899 (the value of an unreadable date) to well after
// 2200; a walk that needs more (a time centuries old, parts that nearly cancel out, no
// allowed day within this many steps) is treated as stuck, so that one record can never
// hold up a load.
constexpr int kMaxMixedMonthSteps = 4000;
constexpr qint32 kAllWeekdays = 0xFE;  // bits 1 (Sunday) ... 7 (Saturday)

// 0100-01-01 and 9999-12-31 as day numbers from 1899-12-30.
constexpr Ms kFirstDayNumber = -657434;
constexpr Ms kLastDayNumber = 2958465;
constexpr Ms kFirstYear = 100;
constexpr Ms kLastYear = 9999;
constexpr Ms MinMs() { return kFirstDayNumber * kDayMs; }
constexpr Ms MaxMs() { return kLastDayNumber * kDayMs + kDayMs - 1; }

Ms FloorDiv(Ms a, Ms b) {
  Ms q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Ms CeilDiv(Ms a, Ms b) { return -FloorDiv(-a, b); }

Ms ToMs(const QDate& d, const QTime& t) {
  return kEpoch.daysTo(d) * kDayMs + t.msecsSinceStartOfDay();
}

std::optional<Ms> ToMs(DateValue v) {
  const QDate d = DatePart(v);
  const QTime t = TimePart(v);
  if (!d.isValid() || !t.isValid() || d < kFirstDay || d > kLastDay) return std::nullopt;
  return ToMs(d, t);
}

QDate DayOf(Ms ms) { return kEpoch.addDays(FloorDiv(ms, kDayMs)); }
Ms TimeOfDay(Ms ms) { return ms - FloorDiv(ms, kDayMs) * kDayMs; }

DateValue ToValue(Ms ms) {
  return ToDateValue(DayOf(ms), QTime::fromMSecsSinceStartOfDay(static_cast<int>(TimeOfDay(ms))));
}

// Sunday = 1 ... Saturday = 7; day 0 (1899-12-30) was a Saturday.
int Weekday(Ms ms) {
  const Ms day = FloorDiv(ms, kDayMs);
  return static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
}

bool Refused(qint32 refusedDays, Ms ms) {
  return (static_cast<quint32>(refusedDays) >> Weekday(ms)) & 1u;
}

// Civil dates as plain numbers (proleptic Gregorian), so that the one-by-one month walk
// costs a few integer operations a step.
struct Civil {
  Ms year;
  int month, day;
};

bool IsLeapYear(Ms y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(Ms year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Day numbers count from 1899-12-30, as the date values do.
constexpr Ms kEpochFrom0000 = 693899;  // days from 0000-03-01 to 1899-12-30

Ms DayNumber(const Civil& c) {
  const Ms y = c.month <= 2 ? c.year - 1 : c.year;
  const Ms era = FloorDiv(y, 400);
  const Ms yoe = y - era * 400;
  const Ms mp = (c.month + 9) % 12;
  const Ms doy = (153 * mp + 2) / 5 + c.day - 1;
  const Ms doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - kEpochFrom0000;
}

Civil CivilOf(Ms dayNumber) {
  const Ms z = dayNumber + kEpochFrom0000;
  const Ms era = FloorDiv(z, 146097);
  const Ms doe = z - era * 146097;
  const Ms yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const Ms doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const Ms mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The calendar addition of months: the same day of the month, or the target month's last
// day when it is shorter. Nothing when the result leaves years 100 to 9999.
std::optional<Civil> AddMonths(const Civil& d, Ms months) {
  const Ms total = d.year * 12 + (d.month - 1) + months;
  const Ms year = FloorDiv(total, 12);
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  const int month = static_cast<int>(total - year * 12) + 1;
  return Civil{year, month, std::min(d.day, DaysInMonth(year, month))};
}

int DaysInMonthOf(int month) { return QDate(2001, month, 1).daysInMonth(); }  // February: 28

class Walk {
 public:
  Walk(const BackupJob& job, Ms threshold, bool applyRefused)
      : refusedDays_(job.RefusedDays), threshold_(threshold), applyRefused_(applyRefused) {
    fixed_ = (static_cast<Ms>(job.EveryMinutes) + 60 * static_cast<Ms>(job.EveryHours) +
              1440 * (static_cast<Ms>(job.EveryDays) + 7 * static_cast<Ms>(job.EveryWeeks))) *
             60000;
    months_ = job.EveryMonths;
  }

  bool Done(Ms x) const { return x >= threshold_ && !(applyRefused_ && Refused(refusedDays_, x)); }

  // The first slot that satisfies Done, or nothing when the walk cannot get there.
  std::optional<Ms> From(Ms x) const { return months_ == 0 ? FixedFrom(x) : MonthFrom(x); }

 private:
  // Steps of one fixed length: the count of steps to the threshold is computed directly,
  // then refused days are passed a day at a time (short steps) or a step at a time.
  std::optional<Ms> FixedFrom(Ms x) const {
    if (fixed_ <= 0) return std::nullopt;
    if (x < threshold_) x += CeilDiv(threshold_ - x, fixed_) * fixed_;
    // Short steps visit every calendar day, so 7 days see every week day. Longer steps
    // repeat their time within the week after 10080 / gcd(step minutes, 10080) steps.
    const Ms stepMinutes = fixed_ / 60000;
    const Ms period = kWeekMinutes / std::gcd(stepMinutes % kWeekMinutes, kWeekMinutes);
    const Ms searches = fixed_ < kDayMs ? 7 : period;
    for (Ms i = 0; i <= searches; ++i) {
      if (x > MaxMs()) return std::nullopt;
      if (Done(x)) return x;
      if (fixed_ < kDayMs) {
        // The first step that lands on the next calendar day.
        const Ms nextDay = (FloorDiv(x, kDayMs) + 1) * kDayMs;
        x += CeilDiv(nextDay - x, fixed_) * fixed_;
      } else {
        x += fixed_;
      }
    }
    return std::nullopt;
  }

  // One step exactly as defined: the fixed part, then the calendar months.
  std::optional<Ms> Step(Ms x) const {
    x += fixed_;
    if (x < MinMs() || x > MaxMs()) return std::nullopt;
    const Ms day = FloorDiv(x, kDayMs);
    const std::optional<Civil> d = AddMonths(CivilOf(day), months_);
    if (!d) return std::nullopt;
    return DayNumber(*d) * kDayMs + (x - day * kDayMs);
  }

  // For whole-month steps: when the day of the month is short enough for every month the
  // chain can reach (the months reached repeat within 12 steps), no later step clamps it,
  // so k steps equal one addition of k * months.
  bool NoClampAhead(const QDate& d) const {
    int shortest = 31;
    for (int k = 1; k <= 12; ++k) {
      const Ms month = ((d.month() - 1 + k * static_cast<Ms>(months_)) % 12 + 12) % 12 + 1;
      shortest = std::min(shortest, DaysInMonthOf(static_cast<int>(month)));
    }
    return d.day() <= shortest;
  }

  std::optional<Ms> MonthFrom(Ms x) const {
    int refusedRun = 0;  // refused slots since the threshold was passed or the day changed
    const int maxSteps = fixed_ == 0 ? kMaxWholeMonthSteps : kMaxMixedMonthSteps;
    for (int steps = 0; steps <= maxSteps; ++steps) {
      if (Done(x)) return x;
      if (fixed_ == 0 && x >= threshold_ && ++refusedRun > kMonthCycle + 1) return std::nullopt;
      if (fixed_ == 0 && months_ > 0 && x < threshold_) {
        const QDate d = DayOf(x);
        if (NoClampAhead(d)) {
          const QDate t = DayOf(threshold_);
          const Ms monthsApart = (static_cast<Ms>(t.year()) * 12 + t.month()) -
                                 (static_cast<Ms>(d.year()) * 12 + d.month());
          // Stop one step short of the threshold's month; the steps below finish the walk.
          const Ms k = monthsApart / months_ - 1;
          if (k > 0) {
            const std::optional<Civil> j =
                AddMonths(Civil{d.year(), d.month(), d.day()}, k * months_);
            if (!j) return std::nullopt;
            x = DayNumber(*j) * kDayMs + TimeOfDay(x);
          }
        }
      }
      const std::optional<Ms> next = Step(x);
      // A step that does not move forward can never reach the threshold: stuck.
      if (!next || *next <= x) return std::nullopt;
      if (fixed_ == 0 && CivilOf(FloorDiv(*next, kDayMs)).day != CivilOf(FloorDiv(x, kDayMs)).day)
        refusedRun = 0;
      x = *next;
    }
    return std::nullopt;
  }

  qint32 refusedDays_;
  Ms threshold_;
  bool applyRefused_;
  Ms fixed_ = 0;
  qint32 months_ = 0;
};

std::optional<Ms> NowMs() {
  const QDateTime now = Now();
  if (!now.isValid()) return std::nullopt;
  return ToMs(now.date(), now.time());
}

DateValue NextRun(const BackupJob& job, bool strictlyAfterNow, bool applyRefused) {
  const std::optional<Ms> now = NowMs();
  if (!now) return job.NextRun;
  // A value outside the calendar (not a number, before year 100, after 9999) cannot be
  // walked; it is treated as a record that cannot move forward.
  const std::optional<Ms> x = ToMs(job.NextRun);
  if (!x) return UnreachableNextRun();
  const Walk walk(job, strictlyAfterNow ? *now + 1 : *now, applyRefused);
  if (walk.Done(*x)) return job.NextRun;
  // No week day left to run on.
  if (applyRefused && (job.RefusedDays & kAllWeekdays) == kAllWeekdays) return UnreachableNextRun();
  const std::optional<Ms> result = walk.From(*x);
  return result ? ToValue(*result) : UnreachableNextRun();
}

}  // namespace

DateValue UnreachableNextRun() { return ToValue(MaxMs() - 999); }

DateValue ScheduleNextRun(const BackupJob& job) { return NextRun(job, false, job.Active); }

DateValue AdvanceNextRun(const BackupJob& job) { return NextRun(job, true, true); }

bool IsRefusedDay(qint32 refusedDays, DateValue x) {
  const std::optional<Ms> ms = ToMs(x);
  return ms && Refused(refusedDays, *ms);
}

}  // namespace qv

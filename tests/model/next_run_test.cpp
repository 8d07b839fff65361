#include "model/next_run.h"

#include <cmath>
#include <optional>

#include "model/backup_job.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/date_value.h"

namespace qv {
namespace {

constexpr qint32 Day(int weekdaySundayFirst) { return 1 << weekdaySundayFirst; }
constexpr qint32 kSunday = Day(1), kSaturday = Day(7), kAllDays = 0xFE;

DateValue At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return ToDateValue(QDate(y, mo, d), QTime(h, mi, s));
}

struct Interval {
  qint32 minutes = 0, hours = 0, days = 0, weeks = 0, months = 0;
};

BackupJob Job(DateValue nextRun, Interval every, qint32 refused = 0, bool active = true) {
  BackupJob job;
  job.Active = active;
  job.NextRun = nextRun;
  job.EveryMinutes = every.minutes;
  job.EveryHours = every.hours;
  job.EveryDays = every.days;
  job.EveryWeeks = every.weeks;
  job.EveryMonths = every.months;
  job.RefusedDays = refused;
  return job;
}

std::string Text(DateValue v) { return FromDateValue(v).toString(Qt::ISODateWithMs).toStdString(); }
std::string Text(const QDateTime& t) { return t.toString(Qt::ISODateWithMs).toStdString(); }

// The walk one step at a time, as the rules state it, for comparison with the fast walk.
std::optional<QDateTime> ReferenceWalk(const BackupJob& job, const QDateTime& now, bool strictly,
                                       bool refusal, int maxSteps) {
  QDateTime x = FromDateValue(job.NextRun);
  auto refused = [&](const QDateTime& t) {
    return refusal && ((job.RefusedDays >> WeekdaySundayFirst(t.date())) & 1);
  };
  for (int i = 0; i < maxSteps; ++i) {
    if (!(strictly ? x <= now : x < now) && !refused(x)) return x;
    x = x.addSecs(60LL * (job.EveryMinutes + 60LL * job.EveryHours +
                          1440LL * (job.EveryDays + 7LL * job.EveryWeeks)))
            .addMonths(job.EveryMonths);
  }
  return std::nullopt;
}

class NextRunTest : public test::DataFolderTest {};

TEST_F(NextRunTest, CasesOfTheRules) {
  // 2024-03-09 is a Saturday.
  struct Case {
    const char* what;
    BackupJob job;
    QDateTime now;
    DateValue schedule;
    DateValue advance;
  } cases[] = {
      {"daily, yesterday 01:00", Job(At(2024, 3, 8, 1), {0, 0, 1}),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 10, 1), At(2024, 3, 10, 1)},
      {"daily, exactly now", Job(At(2024, 3, 9, 9), {0, 0, 1}),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 9, 9), At(2024, 3, 10, 9)},
      {"hourly, weekend refused, active", Job(At(2024, 3, 9, 10), {0, 1}, kSaturday | kSunday),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 11), At(2024, 3, 11)},
      {"hourly, weekend refused, inactive",
       Job(At(2024, 3, 9, 10), {0, 1}, kSaturday | kSunday, false),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 9, 10), At(2024, 3, 11)},
      {"far future", Job(At(2031, 5, 6, 7, 8, 9), {10}), QDateTime(QDate(2024, 3, 9), QTime(9, 0)),
       At(2031, 5, 6, 7, 8, 9), At(2031, 5, 6, 7, 8, 9)},
      {"weeks ago, weekly keeps its phase", Job(At(2024, 1, 2, 6, 30), {0, 0, 0, 1}),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 12, 6, 30), At(2024, 3, 12, 6, 30)},
      {"every 25 hours past a refused Sunday", Job(At(2024, 3, 9, 23), {0, 25}, kSunday),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 9, 23), At(2024, 3, 9, 23)},
      {"every 25 hours landing on Sunday", Job(At(2024, 3, 9, 22), {0, 25}, kSunday),
       QDateTime(QDate(2024, 3, 9), QTime(23, 0)), At(2024, 3, 12, 0), At(2024, 3, 12, 0)},
      {"a week and an hour, only Wednesdays",
       Job(At(2024, 3, 11), {0, 1, 0, 1}, kAllDays & ~Day(4)),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2025, 2, 12), At(2025, 2, 12)},
      {"mixed parts are added together", Job(At(2024, 3, 1), {5, 1, 1, 1}),
       QDateTime(QDate(2024, 3, 1), QTime(0, 0, 1)), At(2024, 3, 9, 1, 5), At(2024, 3, 9, 1, 5)},
      {"one second earlier is past", Job(At(2024, 3, 9, 8, 59, 59), {0, 0, 1}),
       QDateTime(QDate(2024, 3, 9), QTime(9, 0)), At(2024, 3, 10, 8, 59, 59),
       At(2024, 3, 10, 8, 59, 59)},
  };
  for (const Case& c : cases) {
    test::FakeClock clock(c.now);
    EXPECT_EQ(Text(ScheduleNextRun(c.job)), Text(c.schedule)) << c.what;
    EXPECT_EQ(Text(AdvanceNextRun(c.job)), Text(c.advance)) << c.what;
  }
}

TEST_F(NextRunTest, MonthChainKeepsTheShortenedDay) {
  test::FakeClock clock(QDateTime(QDate(2023, 1, 31), QTime(8, 0)));
  BackupJob job = Job(At(2023, 1, 31, 8), {0, 0, 0, 0, 1});
  const QDate expected[] = {QDate(2023, 2, 28), QDate(2023, 3, 28), QDate(2023, 4, 28),
                            QDate(2023, 5, 28)};
  for (const QDate& d : expected) {
    job.NextRun = AdvanceNextRun(job);
    EXPECT_EQ(Text(job.NextRun), Text(ToDateValue(d, QTime(8, 0))));
    clock.Set(FromDateValue(job.NextRun));
  }
}

TEST_F(NextRunTest, FarPastGivesTheFirstSlotOfTheRhythm) {
  const QDateTime now(QDate(2026, 3, 15), QTime(12, 34, 56, 789));
  test::FakeClock clock(now);
  // Forty years of one-minute steps.
  const BackupJob minute = Job(At(1986, 1, 1, 0, 0, 30), {1});
  EXPECT_EQ(Text(ScheduleNextRun(minute)), Text(At(2026, 3, 15, 12, 35, 30)));
  EXPECT_EQ(Text(AdvanceNextRun(minute)), Text(At(2026, 3, 15, 12, 35, 30)));
  // Every 7 minutes with the weekend refused (2026-03-15 is a Sunday). A whole number of
  // weeks is a whole number of 7-minute steps, so the walk from 36 years back must agree
  // with a short walk from the start of today.
  const BackupJob weekdays =
      Job(ToDateValue(QDate(2026, 3, 15).addDays(-7 * 1900)), {7}, kSaturday | kSunday);
  const auto ref =
      ReferenceWalk(Job(At(2026, 3, 15), {7}, kSaturday | kSunday), now, false, true, 100000);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->date(), QDate(2026, 3, 16));
  EXPECT_EQ(Text(ScheduleNextRun(weekdays)), Text(*ref));
  EXPECT_EQ(Text(AdvanceNextRun(weekdays)), Text(*ref));
}

TEST_F(NextRunTest, MonthWalksMatchStepByStep) {
  struct Case {
    DateValue start;
    Interval every;
    qint32 refused;
  } cases[] = {
      {At(1990, 1, 31, 1), {0, 0, 0, 0, 1}, 0},   // clamps to 28 in the first February
      {At(1992, 1, 29, 1), {0, 0, 0, 0, 1}, 0},   // 29 survives the leap year's February
      {At(1950, 3, 31, 2), {0, 0, 0, 0, 12}, 0},  // March 31 every year never clamps
      {At(1904, 2, 29, 3), {0, 0, 0, 0, 48}, 0},  // February 29 every fourth year (2000 is leap)
      {At(1896, 2, 29, 3), {0, 0, 0, 0, 48}, 0},  // ... until 1900, which is not leap
      {At(1970, 5, 31), {0, 0, 0, 0, 2}, 0},      // July 31, then September 30 for good
      {At(1980, 8, 31, 4), {0, 0, 0, 0, 6}, kSunday | kSaturday},
      {At(2001, 10, 15, 5), {0, 0, 0, 0, 7}, Day(2) | Day(3) | Day(4)},
      {At(1999, 12, 31, 23, 59), {1, 0, 0, 0, 1}, 0},  // the minute part crosses the month
      {At(2000, 1, 31), {0, 0, 1, 0, 1}, kSunday},
      {0.0, {1, 0, 0, 0, 1}, Day(5)},  // from an unreadable date: 1500 mixed steps
  };
  const QDateTime now(QDate(2026, 2, 27), QTime(10, 0));
  test::FakeClock clock(now);
  for (const Case& c : cases) {
    for (bool active : {true, false}) {
      const BackupJob job = Job(c.start, c.every, c.refused, active);
      const auto schedule = ReferenceWalk(job, now, false, active, 20000);
      const auto advance = ReferenceWalk(job, now, true, true, 20000);
      ASSERT_TRUE(schedule && advance) << Text(c.start);
      EXPECT_EQ(Text(ScheduleNextRun(job)), Text(*schedule)) << Text(c.start);
      EXPECT_EQ(Text(AdvanceNextRun(job)), Text(*advance)) << Text(c.start);
    }
  }
}

TEST_F(NextRunTest, RecordsThatCannotMoveForwardEnd) {
  const QDateTime now(QDate(2024, 3, 9), QTime(9, 0));
  test::FakeClock clock(now);
  const DateValue past = At(2024, 3, 1, 1);
  const BackupJob stuck[] = {
      Job(past, {}),                           // no interval
      Job(past, {-10}),                        // backwards
      Job(past, {30, -1}),                     // parts that cancel out
      Job(past, {0, 0, 1}, kAllDays),          // every day refused
      Job(past, {0, 0, 0, 1}, Day(6)),         // weekly on a refused Friday
      Job(past, {0, 0, 0, 0, -1}),             // months backwards
      Job(At(2023, 3, 1), {0, 0, -28, 0, 1}),  // March 1 → February 1 → March 1 ...
      Job(past, {0, 0, 0, 0, 1}, kAllDays),
      Job(At(1900, 1, 1), {-1439, 0, -27, 0, 1}),  // parts that nearly cancel out
      Job(past, {0, 0, 0, 100000000}),             // one step leaves the calendar
      Job(past, {0, 0, 0, 0, 2000000000}),
  };
  for (const BackupJob& job : stuck) {
    const DateValue schedule = ScheduleNextRun(job);
    const DateValue advance = AdvanceNextRun(job);
    // Never due again: not at or before now.
    EXPECT_GT(advance, ToDateValue(now)) << Text(job.NextRun);
    EXPECT_EQ(Text(advance), Text(UnreachableNextRun())) << Text(job.NextRun);
    if (job.NextRun < ToDateValue(now)) {
      EXPECT_EQ(Text(schedule), Text(UnreachableNextRun()));
    }
  }
  EXPECT_EQ(Text(UnreachableNextRun()), Text(At(9999, 12, 31, 23, 59, 59)));
  // A record without interval that is not yet due keeps its time.
  EXPECT_EQ(ScheduleNextRun(Job(At(2025, 1, 1), {})), At(2025, 1, 1));
  // Values no calendar holds are treated the same way.
  EXPECT_EQ(Text(AdvanceNextRun(Job(std::nan(""), {10}))), Text(UnreachableNextRun()));
  EXPECT_EQ(Text(ScheduleNextRun(Job(-1e9, {10}))), Text(UnreachableNextRun()));
}

TEST_F(NextRunTest, RefusedDaysUseSundayFirstNumbers) {
  // 2024-03-10 is a Sunday, 2024-03-16 a Saturday.
  EXPECT_TRUE(IsRefusedDay(kSunday, At(2024, 3, 10, 12)));
  EXPECT_FALSE(IsRefusedDay(kSunday, At(2024, 3, 11, 12)));
  EXPECT_TRUE(IsRefusedDay(kSaturday, At(2024, 3, 16)));
  EXPECT_TRUE(IsRefusedDay(kSaturday, 0.0));       // 1899-12-30
  EXPECT_FALSE(IsRefusedDay(1, At(2024, 3, 10)));  // bit 0 stands for no day
}

}  // namespace
}  // namespace qv

#include "model/editor_schedule.h"

#include "model/backup_job.h"
#include "model/next_run.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/locale_text.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::StrictMock;

// The clock is set after the base fixture is up and released before that is torn down.
class EditorScheduleTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    test::DataFolderTest::SetUp();
    // Thursday 3 May 2007, 09:30.
    clock.emplace(QDateTime(QDate(2007, 5, 3), QTime(9, 30)));
  }
  void TearDown() override {
    clock.reset();
    test::DataFolderTest::TearDown();
  }
  std::optional<test::FakeClock> clock;
  const QDate thursday{2007, 5, 3};
  // Days count from 1 for Sunday to 7 for Saturday, so bit 0 is unused and a refused Thursday is 1
  // << 5, or 32.
  static constexpr qint32 Bit(int day) { return 1 << day; }
};

TEST_F(EditorScheduleTest, KindTextsAndRanges) {
  EXPECT_EQ(IntervalKindText(0), QStringLiteral("每幾分鐘內備份一次"));
  EXPECT_EQ(IntervalKindText(4), QStringLiteral("每幾個月內備份一次"));
  EXPECT_EQ(IntervalSentence(2), QStringLiteral("我要在每　　　　　天內備份一次"));
  for (int k = 0; k < kIntervalKindCount; ++k)
    EXPECT_TRUE(IntervalSentence(k).contains(IntervalSentenceGap())) << k;
  // In the order of the kinds: minutes, hours, days, weeks, months.
  const int maxima[] = {60, 24, 7, 5, 12};
  for (int k = 0; k < kIntervalKindCount; ++k) EXPECT_EQ(IntervalMaximum(k), maxima[k]);
  EXPECT_TRUE(IntervalKindText(5).isEmpty());
  EXPECT_EQ(WeekDayCaption(1), QStringLiteral("星期日"));
  EXPECT_EQ(WeekDayCaption(7), QStringLiteral("星期六"));
}

TEST_F(EditorScheduleTest, ShownKindIsTheLastCountAboveZero) {
  BackupJob job;
  EXPECT_EQ(ShownIntervalKind(job, -1), -1);  // all zero: keeps what it showed
  EXPECT_EQ(ShownIntervalKind(job, 3), 3);
  job.EveryMinutes = 10;
  job.EveryDays = 2;
  // Minutes and days are both set; the later kind wins, so 2 is shown.
  EXPECT_EQ(ShownIntervalKind(job, -1), 2);
  // A count too large for its box still moves the kind, while the box shows 0.
  job.EveryMonths = 13;
  EXPECT_EQ(ShownIntervalKind(job, -1), 4);
  EXPECT_EQ(ShownIntervalCount(job, 4), 0);
  EXPECT_EQ(ShownIntervalCount(job, 2), 2);
  job.EveryHours = -1;
  EXPECT_EQ(ShownIntervalCount(job, 1), 0);
}

TEST_F(EditorScheduleTest, Checks) {
  const QString noInterval = QStringLiteral("請選擇一個您所要備份的時間！");
  const QString weekday = QStringLiteral("您的指定的 ") + DayName(5, false) +
                          QStringLiteral(" 時間並無法讓備份排程正常進行！");
  const QString allDays = QStringLiteral("您所指定的星期無法辨識，備份排程將會無法正常進行！");
  // Sunday to Friday, which leaves Saturday to run on. Adding Bit(7) refuses the whole week and is
  // an error.
  const qint32 six = Bit(1) | Bit(2) | Bit(3) | Bit(4) | Bit(5) | Bit(6);
  struct Case {
    int kind, count;
    qint32 refused;
    QString error;
  } cases[] = {
      {-1, 5, 0, noInterval},
      {3, 0, 0, noInterval},
      {2, 7, Bit(5), weekday},  // every 7 days on a refused Thursday
      {3, 1, Bit(5), weekday},  // every week, the same
      {3, 2, Bit(5), weekday},
      {2, 6, Bit(5), {}},   // every 6 days is fine
      {0, 10, Bit(5), {}},  // minutes move off the refused day
      {2, 7, Bit(4), {}},   // another day refused
      {0, 10, six | Bit(7), allDays},
      {0, 10, six, {}},
  };
  for (const Case& c : cases) {
    // The start is a Thursday. An interval of whole weeks, or of 7 days, would meet the refused
    // Thursday each time, while 6 days moves to another weekday at the next run.
    TimetableInput in{c.kind, c.count, thursday, QTime(1, 0), c.refused};
    EXPECT_EQ(TimetableError(in), c.error) << c.kind << " " << c.count << " " << c.refused;
  }
  EXPECT_TRUE(DayName(5, false).contains(QStringLiteral("四")));
}

// The refusal's message is the schedule page's to show (SchedulePageTest).
TEST_F(EditorScheduleTest, RefusalStoresNothingAndShowsNothing) {
  StrictMock<test::MockPrompter> prompter;  // no message, no beep
  BackupJob job;
  job.EveryMinutes = 10;
  job.NextRun = 123;
  const TimetableInput input{3, 0, thursday, QTime(1, 0), Bit(2)};
  EXPECT_EQ(TimetableError(input), QStringLiteral("請選擇一個您所要備份的時間！"));
  EXPECT_FALSE(ApplyTimetable(job, input));
  EXPECT_EQ(job.EveryMinutes, 10);
  EXPECT_EQ(job.RefusedDays, 0);
  EXPECT_EQ(job.NextRun, 123);
}

TEST_F(EditorScheduleTest, StoresOneKindAndTheStartMovedForward) {
  StrictMock<test::MockPrompter> prompter;  // no message, no beep
  BackupJob job;
  job.Active = true;
  job.EveryMinutes = 10;
  job.EveryDays = 3;
  ASSERT_TRUE(ApplyTimetable(job, {3, 2, thursday, QTime(8, 0), Bit(1) | Bit(7)}));
  EXPECT_EQ(job.EveryWeeks, 2);
  // Storing weeks clears the 10 minutes and 3 days set above, so a job keeps a single kind.
  EXPECT_EQ(job.EveryMinutes + job.EveryHours + job.EveryDays + job.EveryMonths, 0);
  EXPECT_EQ(job.RefusedDays, Bit(1) | Bit(7));
  // 08:00 today has passed: two weeks on.
  EXPECT_EQ(FromDateValue(job.NextRun), QDateTime(QDate(2007, 5, 17), QTime(8, 0)));

  // The date of one picker and the time of the other; a start in the future stays.
  ASSERT_TRUE(ApplyTimetable(job, {0, 15, thursday.addDays(1), QTime(23, 59, 30), 0}));
  EXPECT_EQ(job.EveryMinutes, 15);
  EXPECT_EQ(job.EveryWeeks, 0);
  // The seconds of the time picker are kept.
  EXPECT_EQ(FromDateValue(job.NextRun), QDateTime(QDate(2007, 5, 4), QTime(23, 59, 30)));
}

}  // namespace
}  // namespace qv

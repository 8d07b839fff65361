/*
 * Checks the functions that turn a backup job into the texts of its list row and tip, along with
 * the row colours and the figures of the copy progress panel. Each test calls these functions
 * directly with plain values and compares the result, so no window is needed and the tests share
 * no state. Interval texts and progress reports run through tables of cases, while the row and tip
 * tests pin down the order of the fourteen columns.
 */
#include "ui/job_list_text.h"

#include "model/backup_job.h"
#include "support/test_env.h"
#include "ui/controls/row_colours.h"
#include "ui/progress_receiver.h"
#include "util/locale_text.h"

namespace qv::ui {
namespace {

TEST(JobListTextTest, IntervalText) {
  // Parts appear from minutes up to months, and a zero count is skipped: {15, 2, 0, 1, 3} names
  // minutes, hours, weeks and months but no days. With all counts zero only the frame of the
  // sentence is left.
  struct Case {
    int minutes, hours, days, weeks, months;
    const char16_t* text;
  } cases[] = {
      {0, 0, 0, 0, 0, u"每 備份一次"},
      {30, 0, 0, 0, 0, u"每 30 分備份一次"},
      {0, 0, 1, 0, 0, u"每 1 天備份一次"},
      {15, 2, 0, 1, 3, u"每 15 分2 個小時1 個星期3 個月備份一次"},
      {-5, 0, 0, 0, 1, u"每 1 個月備份一次"},  // negative counts are left out
  };
  for (const Case& c : cases) {
    BackupJob job;
    job.EveryMinutes = c.minutes;
    job.EveryHours = c.hours;
    job.EveryDays = c.days;
    job.EveryWeeks = c.weeks;
    job.EveryMonths = c.months;
    EXPECT_EQ(IntervalText(job), QString::fromUtf16(c.text));
  }
}

TEST(JobListTextTest, RefusedDaysFollowTheSchedulersNumbering) {
  BackupJob job;
  EXPECT_EQ(RefusedDaysText(job), QStringLiteral("不指定"));
  // Bit n stands for day n, counted from 1, so this is 2 + 128 = 130. The names are joined with a
  // comma in the order of the days.
  job.RefusedDays = (1 << 1) | (1 << 7);  // Sunday and Saturday
  EXPECT_EQ(RefusedDaysText(job), DayName(1, true) + QStringLiteral(", ") + DayName(7, true));
  job.RefusedDays = 1;  // bit 0 is no day
  EXPECT_EQ(RefusedDaysText(job), QStringLiteral("不指定"));
}

TEST(JobListTextTest, RowCellsInColumnOrder) {
  BackupJob job;
  job.Name = QStringLiteral("Docs");
  job.Source.Path = QStringLiteral("/home/u/Docs/");
  job.Destination.Path = QStringLiteral("/media/b/");
  job.Compressed = job.Encrypt = job.SubFolders = job.LimitSize = true;
  job.SizeLimitKB = 2048;
  job.EveryDays = 1;
  job.FileTypes = QStringLiteral("*.doc;*.xls");
  job.SkipFileTypes = true;
  job.NextRun = ToDateValue(QDate(2024, 5, 10), QTime(1, 0));
  const QStringList cells = JobRowTexts(job);
  ASSERT_EQ(cells.size(), kJobColumnCount);
  EXPECT_EQ(cells,
            (QStringList{"Docs", "/home/u/Docs/", "/media/b/", QString(),
                         GeneralDateText(job.NextRun), "啟動", "加密", "關閉", "關閉", "啟動",
                         "限制 ( 2048 ) KB", "每 1 天備份一次", "不指定", "*.doc;*.xls"}));
  // Cells 5, 6 and 10 each have their own wording for off; the size cell drops the 2048 although
  // SizeLimitKB is still set.
  job.Compressed = job.Encrypt = job.LimitSize = false;
  const QStringList off = JobRowTexts(job);
  EXPECT_EQ(off[5], QStringLiteral("關閉"));
  EXPECT_EQ(off[6], QStringLiteral("不加密"));
  EXPECT_EQ(off[10], QStringLiteral("不限制大小"));
}

TEST(JobListTextTest, TipHasFourteenLabelledLines) {
  QStringList cells;
  for (int c = 0; c < kJobColumnCount; ++c) cells << QStringLiteral("v%1").arg(c);
  const QStringList lines = JobInfoTip(cells).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 14);
  EXPECT_EQ(lines[0], QStringLiteral("備份排程名稱：v0"));
  EXPECT_EQ(lines[1], QStringLiteral("來源資料夾　：v1"));
  EXPECT_EQ(lines[8], QStringLiteral("回收筒存放　：v8"));
  EXPECT_EQ(lines[13], QStringLiteral("檔案類型　　：v13"));
  // A list with too few cells still gives all fourteen lines, hence 13 breaks, and is not read
  // past its end.
  EXPECT_EQ(JobInfoTip({QStringLiteral("only")}).count(QStringLiteral("\r\n")), 13);
}

TEST(RowColoursTest, AlternateFromAnEvenRowZero) {
  EXPECT_EQ(RowBackground(0), QColor(250, 243, 221));
  EXPECT_EQ(RowText(0), QColor(49, 143, 111));
  EXPECT_EQ(RowBackground(1), QColor(255, 239, 234));
  EXPECT_EQ(RowText(1), QColor(49, 105, 79));
  // Colours depend only on whether the row is even or odd.
  EXPECT_EQ(RowBackground(4), RowBackground(0));
}

TEST(CopyProgressTest, ReportsBecomeTextsAndBarValues) {
  // The bar counts chunks, the percentage counts bytes and is cut off, not rounded. For 70000
  // bytes in chunks of 65536 the maximum is 2; after the first chunk 65536 * 100 / 70000 = 93.6
  // gives "93 %" and bar value 1. The maximum is set only by a report with nothing done yet, and
  // is held within the range of int.
  struct Case {
    qint64 total, done, chunk;
    int maximumBefore;
    const char* percent;  // nullptr: panel left alone
    int maximum;          // -1: unchanged
    int value;
  } cases[] = {
      {0, 0, 65536, 100, nullptr, 1, 1},    // empty file: one report, full bar
      {70000, 0, 65536, 100, "0 %", 2, 0},  // a new file sets the maximum
      {70000, 65536, 65536, 2, "93 %", -1, 1},
      {70000, 70000, 65536, 2, "100 %", -1, 2},  // the end fills the bar
      {131072, 65536, 0, 100, "50 %", -1, 100},  // chunk 0 counts as 1, clamped to the bar
      {std::numeric_limits<qint64>::max(), 0, 1, 0, "0 %", std::numeric_limits<int>::max(), 0},
  };
  for (const Case& c : cases) {
    const CopyProgressView v = ComputeCopyProgress(c.total, c.done, c.chunk, c.maximumBefore);
    EXPECT_EQ(v.percentText.has_value(), c.percent != nullptr) << c.total << "/" << c.done;
    if (c.percent) {
      EXPECT_EQ(*v.percentText, QString::fromLatin1(c.percent));
    }
    // An unset maximum is turned into -1 to match the table's mark for unchanged.
    EXPECT_EQ(v.barMaximum.value_or(-1), c.maximum) << c.total << "/" << c.done;
    EXPECT_EQ(v.barValue, c.value) << c.total << "/" << c.done;
  }
  // Exactly 1,024 is still written as a plain count; 2,048 changes to KB with two decimals.
  EXPECT_EQ(ComputeCopyProgress(2048, 1024, 65536, 1).sizeText,
            QStringLiteral(" [ 1,024 位元 (1,024 位元) / 2,048 位元 (2.00 KB) ]"));
}

}  // namespace
}  // namespace qv::ui

/*
 * Checks how a run's log file is named, filled, closed and marked as failed, and how the dates in
 * it are worded. The tests that open a log first set a fake clock, which fixes the file name and
 * the banner times. Lines then go to data.runLog between Open and Close, and the finished file is
 * read back from disk as UTF-16 text. A run summary has to be written before Close, since the
 * closing banner follows it. Two tests force a failure and check that the failed state outlasts
 * Close.
 */
#include "logs/run_log.h"

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>

#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/run_counts.h"
#include "run/summary_dates.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/locale_text.h"
#include "util/sys_error.h"

namespace qv {
namespace {

using ::testing::_;
using ::testing::StrictMock;

const QDateTime kStart(QDate(2007, 11, 23), QTime(13, 39, 58));

// Reads the bytes in the machine's own order, so the text is right on a little-endian host.
// Callers cut off the two byte-order-mark bytes first, and an odd last byte would be dropped by
// the division.
QString Utf16Le(const QByteArray& bytes) {
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

class RunLogTest : public test::DataFolderTest {
 protected:
  // The log folder must exist before a log is opened: without it the first write fails the log for
  // good, as a test below shows.
  void SetUp() override {
    DataFolderTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("Log")));
  }
  QStringList LogFiles() const {
    return QDir(Path(QStringLiteral("Log"))).entryList({QStringLiteral("*.txt")}, QDir::Files);
  }
};

TEST_F(RunLogTest, BannerDateUsesTheTwelveHourClock) {
  struct Case {
    QTime time;
    const char* text;
  };
  // The hour is taken modulo 12 with 0 shown as 12: 13 becomes 01 in the afternoon, 0 becomes 12
  // in the morning, and 12 stays 12 but counts as afternoon.
  const Case cases[] = {
      {QTime(13, 39, 58), "2007 年 11 月 23 日 - 下午 01 時 39 分 58 秒"},
      {QTime(0, 5, 9), "2007 年 11 月 23 日 - 上午 12 時 05 分 09 秒"},
      {QTime(12, 0, 0), "2007 年 11 月 23 日 - 下午 12 時 00 分 00 秒"},
      {QTime(9, 1, 2), "2007 年 11 月 23 日 - 上午 09 時 01 分 02 秒"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BannerDateText(QDateTime(QDate(2007, 11, 23), c.time)), QString::fromUtf8(c.text));
}

TEST_F(RunLogTest, WritesACompleteLogOfACopyRun) {
  test::FakeClock clock(kStart);
  data.runLog.Open();
  ASSERT_TRUE(data.runLog.IsOpen());
  EXPECT_EQ(data.runLog.FilePath(), Path(QStringLiteral("Log/2007年11月23日13時39分58秒.txt")));
  data.runLog.Write(LogNow() + QStringLiteral(": 備份檔案 (成功)：/src/A&B/x.txt"));

  BackupJob job;
  // The ampersand shows where the summary escapes: the job name line has it doubled, while the
  // source and destination lines keep it single.
  job.Name = QStringLiteral("A&B");
  job.Source.Path = QStringLiteral("/src/A&B/");
  job.Destination.Path = QStringLiteral("/dst/");
  // With this flag the source's last folder is added to the destination, so /src/A&B/ and /dst/
  // give /dst/A&B in the summary.
  job.CreateSourceFolder = true;
  job.RunStart = ToDateValue(QDate(2007, 11, 23), QTime(13, 5, 8));
  job.NextRun = ToDateValue(QDate(2007, 11, 24), QTime(9, 0, 0));
  job.SourceFolders = 4;
  job.CopiedFiles = 1234;
  job.FailedFiles = 2;
  job.ExistingFiles = 5;
  job.MirrorDeletedFiles = 6;
  job.MirrorDeletedFolders = 7;
  // 1536 / 1024 = 1.5, which the summary shows as 1.50 KB behind the grouped byte count.
  job.BytesCopied = 1536;
  RunCounts counts;
  counts.CntSrcFiles = 1234567;
  counts.CntExcFolders = 8;
  counts.CntExcFiles = 9;
  counts.CntRecycledFiles = 10;
  counts.CntRecycledFolders = 11;
  // 13:39:58 plus 61 seconds is 13:40:59, the time in the closing banner. The elapsed time in the
  // summary does not come from the clock: it is the text passed in below.
  clock.Advance(61);
  WriteRunSummary(data.runLog, data.logs, job, counts, QStringLiteral("1 分, 1 秒"),
                  JobSummaryDates(job));
  data.runLog.Close();
  EXPECT_FALSE(data.runLog.IsOpen());
  EXPECT_FALSE(data.runLog.Failed());

  const QByteArray bytes = ReadFile(QStringLiteral("Log/2007年11月23日13時39分58秒.txt"));
  ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
  // Two characters repeated 49 times make a rule of 98 characters, one above and one below the
  // summary.
  const QString rule = QStringLiteral("-=").repeated(49);
  const QString expected =
      QStringLiteral(
          "################### - 開始時間：2007 年 11 月 23 日 - 下午 01 時 39 分 58 秒 - "
          "###################\r\n"
          "2007/11/23 下午 01:39:58: 備份檔案 (成功)：/src/A&B/x.txt\r\n"
          "\r\n") +
      rule +
      QStringLiteral(
          "\r\n"
          "來源備份資料夾　　：/src/A&B/\r\n"
          "目標存放資料夾　　：/dst/A&B\r\n"
          "備份排程名稱　　　：A&&B\r\n"
          "本次執行備份時間　：2007 年 11 月 23 日 下午 13 時 5 分 8 秒 星期五\r\n"
          "下次執行備份時間　：2007 年 11 月 24 日 上午 9 時 0 分 0 秒 星期六\r\n"
          "備份執行狀態　　　：備份完成\r\n"
          "來源檔案總計　　　：1,234,567\r\n"
          "來源資料夾總計　　：4\r\n"
          "已完成檔案總計　　：1,234\r\n"
          "已完成資料夾總計　：4\r\n"
          "備份失敗檔案總計　：2\r\n"
          "備份已存在檔案總計：5\r\n"
          "排除資料夾總計　　：8\r\n"
          "排除檔案總計　　　：9\r\n"
          "同步刪除檔案總計　：6\r\n"
          "同步刪除資料夾總計：7\r\n"
          "資源回收筒檔案總計：10\r\n"
          "資源回收筒目錄總計：11\r\n"
          "完成備份容量總計　：1,536 位元 (1.50 KB)\r\n"
          "執行備份所花費時間：1 分, 1 秒\r\n") +
      rule +
      QStringLiteral(
          "\r\n"
          "\r\n"
          "################### - 完成時間：2007 年 11 月 23 日 - 下午 01 時 40 分 59 秒 - "
          "###################\r\n");
  // The two bytes skipped are the byte-order mark checked above. Comparing the whole text also
  // pins the blank lines and the CR LF line ends.
  EXPECT_EQ(Utf16Le(bytes.mid(2)), expected);

  // The run's row in the log list points at the file.
  ASSERT_EQ(data.logs.Count(), 1);
  EXPECT_EQ(data.logs.Rows()[0].fields[0], QStringLiteral("A&B"));
  EXPECT_EQ(data.logs.Rows()[0].fields[7], data.runLog.FilePath());
}

TEST_F(RunLogTest, LogsOfTheSameSecondGetNamesOfTheirOwn) {
  test::FakeClock clock(kStart);
  const QString stem = QStringLiteral("Log/2007年11月23日13時39分58秒");
  WriteFile(stem + QStringLiteral(" (2).txt"), "older");  // taken by someone else
  QStringList paths;
  // The clock stands still, so each run wants the same name. The first gets the plain one, the
  // second skips the taken (2) and gets (3), and the third gets (4).
  for (int run = 0; run < 3; ++run) {
    data.runLog.Open();
    data.runLog.Write(QStringLiteral("run %1").arg(run));
    data.runLog.Close();
    paths << data.runLog.FilePath();
  }
  EXPECT_EQ(paths, (QStringList{Path(stem + QStringLiteral(".txt")),
                                Path(stem + QStringLiteral(" (3).txt")),
                                Path(stem + QStringLiteral(" (4).txt"))}));
  EXPECT_EQ(ReadFile(stem + QStringLiteral(" (2).txt")), QByteArray("older"));
  for (int run = 0; run < 3; ++run) {
    QFile f(paths[run]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line ends on both sides make sure the text is a line of its own, below the opening
    // banner of its own file.
    EXPECT_TRUE(Utf16Le(f.readAll().mid(2)).contains(QStringLiteral("\r\nrun %1\r\n").arg(run)));
  }
}

TEST_F(RunLogTest, AMissingLogFolderFailsTheLogForGood) {
  test::FakeClock clock(kStart);
  ASSERT_TRUE(QDir(Path(QStringLiteral("Log"))).removeRecursively());
  data.runLog.Write(QStringLiteral("first line"));  // opens the log implicitly
  EXPECT_TRUE(data.runLog.Failed());
  EXPECT_FALSE(data.runLog.IsOpen());
  EXPECT_TRUE(data.runLog.FailureText().contains(SysError::Of(ENOENT).text()));
  data.runLog.Close();

  // With the folder back, a new log could be created. The failure is kept all the same, so the
  // later run leaves no file behind.
  QDir().mkpath(Path(QStringLiteral("Log")));
  clock.Advance(5);
  data.runLog.Open();
  data.runLog.Write(QStringLiteral("later run"));
  data.runLog.Close();
  EXPECT_TRUE(data.runLog.Failed());
  EXPECT_TRUE(LogFiles().isEmpty());
}

TEST_F(RunLogTest, AWriteErrorSetsLogFailed) {
  test::FakeClock clock(kStart);
  data.runLog.Open();
  ASSERT_TRUE(data.runLog.IsOpen());
  EXPECT_EQ(data.runLog.FailureText(), QString());
  // Files of this process may not grow beyond 4 KiB for a moment.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  rlimit small = saved;
  small.rlim_cur = 4096;
  // With SIGXFSZ ignored, a write past the limit returns EFBIG instead of ending the process.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString line(1000, QLatin1Char('x'));
  // A line takes about 2 KB in UTF-16, so three of them pass the 4096 bytes. The bound of 400 ends
  // the loop if the failure is never reported.
  for (int i = 0; i < 400 && !data.runLog.Failed(); ++i) data.runLog.Write(line);
  data.runLog.Close();
  // The limit is lifted before the expectations, so that files written from here on are not cut
  // short by it.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(data.runLog.Failed());
  EXPECT_FALSE(data.runLog.IsOpen());
  // What failed, why (the system's text) and where.
  const QString text = data.runLog.FailureText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("無法寫入執行日誌"))) << text.toStdString();
  EXPECT_TRUE(text.contains(SysError::Of(EFBIG).text())) << text.toStdString();
  EXPECT_TRUE(text.endsWith(data.runLog.FilePath())) << text.toStdString();
}

TEST_F(RunLogTest, FormatDateText) {
  // The hour is turned to the 24-hour clock, 01 to 13, yet the word for afternoon stays. Leading
  // zeros go, and a date without a time counts as midnight.
  EXPECT_EQ(FormatDateText(QStringLiteral("2007/11/23 下午 01:05:08")),
            QStringLiteral("2007 年 11 月 23 日 下午 13 時 5 分 8 秒 星期五"));
  EXPECT_EQ(FormatDateText(QStringLiteral("2007/11/23")),
            QStringLiteral("2007 年 11 月 23 日 上午 0 時 0 分 0 秒 星期五"));

  StrictMock<test::MockPrompter> prompter;
  // Once for the unreadable text and once for the empty one; both return an empty string.
  EXPECT_CALL(prompter, ShowMessage(QStringLiteral("非正確的日期格式！"), MsgIcon::Information))
      .Times(2);
  EXPECT_EQ(FormatDateText(QStringLiteral("not a date")), QString());
  EXPECT_EQ(FormatDateText(QString()), QString());
}

TEST_F(RunLogTest, DecisionLinesStartWithTheGeneralDateText) {
  test::FakeClock clock(QDateTime(QDate(2007, 11, 23), QTime(0, 0, 0)));
  EXPECT_EQ(LogNow(), QStringLiteral("2007/11/23"));  // midnight: the date alone
  // 13 hours and one second after midnight is 13:00:01.
  clock.Advance(3600 * 13 + 1);
  EXPECT_EQ(LogNow(), QStringLiteral("2007/11/23 下午 01:00:01"));
  // The text follows the clock to the second, however often it is asked for.
  const struct {
    QTime time;
    const char* text;
  } steps[] = {{QTime(13, 0, 1, 500), "2007/11/23 下午 01:00:01"},
               {QTime(13, 0, 1, 999), "2007/11/23 下午 01:00:01"},
               {QTime(13, 0, 2, 0), "2007/11/23 下午 01:00:02"},
               {QTime(13, 0, 1, 999), "2007/11/23 下午 01:00:01"},  // the clock went back
               {QTime(23, 59, 59, 999), "2007/11/23 下午 11:59:59"}};
  for (const auto& step : steps) {
    clock.Set(QDateTime(QDate(2007, 11, 23), step.time));
    EXPECT_EQ(LogNow(), QString::fromUtf8(step.text)) << step.time.toString().toStdString();
    // A second call within the same second must give the same text as formatting the clock's time
    // afresh.
    EXPECT_EQ(LogNow(), GeneralDateText(clock.Get()));
  }
  // The clock has not moved since the last call, so a text remembered for this second alone would
  // still carry the Chinese wording.
  SetUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(LogNow(), GeneralDateText(clock.Get()));
  EXPECT_FALSE(LogNow().contains(QStringLiteral("下午")));
  // Puts the Taiwan locale back, so the English one does not outlive this test.
  SetUserLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
}

}  // namespace
}  // namespace qv

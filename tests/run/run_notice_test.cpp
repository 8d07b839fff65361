#include "run/run_notice.h"

#include "model/backup_job.h"
#include "support/test_env.h"

namespace qv {
namespace {

// An interrupted run is reported as interrupted even when files failed as well, as in the third
// case, and both outcomes set the failed flag.
TEST(RunNoticeTest, TellsHowTheRunEnded) {
  struct Case {
    bool interrupted;
    int failed;
    QString log;
    bool failedNotice;
    QString summary;
    QString body;
  } cases[] = {
      {false, 0, QStringLiteral("/l/1.txt"), false, QStringLiteral("備份完成：Daily"),
       QStringLiteral("已複製 3 個檔案，未變更 4 個，失敗 0 個。")},
      {false, 2, QStringLiteral("/l/1.txt"), true, QStringLiteral("備份失敗：Daily"),
       QStringLiteral("已複製 3 個檔案，未變更 4 個，失敗 2 個。")},
      {true, 1, QString(), true, QStringLiteral("備份中斷：Daily"),
       QStringLiteral("已複製 3 個檔案，未變更 4 個，失敗 1 個。")},
  };
  for (const Case& c : cases) {
    BackupJob job;
    job.Name = QStringLiteral("Daily");
    job.Interrupted = c.interrupted;
    job.FailedFiles = c.failed;
    job.CopiedFiles = 3;
    job.ExistingFiles = 4;
    // The two paths are the latest log before and after the run. When they are equal the run wrote
    // no log of its own, so the notice must carry an empty path and not point to an older run.
    const RunNotice notice = NoticeOfRun(job, QStringLiteral("/l/0.txt"),
                                         c.log.isEmpty() ? QStringLiteral("/l/0.txt") : c.log);
    EXPECT_EQ(notice.failed, c.failedNotice);
    EXPECT_EQ(notice.summary, c.summary);
    EXPECT_EQ(notice.body, c.body);
    EXPECT_EQ(notice.logPath, c.log);
  }
}

// A run that could not start says why, before what it did.
class RunNoticeFolderTest : public test::DataFolderTest {};

TEST_F(RunNoticeFolderTest, ARunThatCouldNotStartSaysWhy) {
  BackupJob job;
  job.Name = QStringLiteral("Daily");
  job.Interrupted = true;
  job.FailedFiles = 1;
  job.Source.RunPath = Path(QStringLiteral("gone/"));
  job.Destination.RunPath = Path(QStringLiteral("dst/"));
  const QString counts = QStringLiteral("已複製 0 個檔案，未變更 0 個，失敗 1 個。");
  RunNotice notice = NoticeOfRun(job, QStringLiteral("/l/0.txt"), QStringLiteral("/l/1.txt"));
  EXPECT_TRUE(notice.failed);
  EXPECT_EQ(notice.body, QStringLiteral("來源資料夾不存在：") + Path(QStringLiteral("gone/")) +
                             QLatin1Char('\n') + counts);
  EXPECT_EQ(notice.logPath, QStringLiteral("/l/1.txt"));

  job.Source.RunPath = Path(QString());
  job.Destination.RunPath = QStringLiteral(" ");
  notice = NoticeOfRun(job, QStringLiteral("/l/0.txt"), QStringLiteral("/l/1.txt"));
  EXPECT_EQ(notice.body, QStringLiteral("沒有指定目標資料夾\n") + counts);

  // A run that started says what it did only.
  job.Destination.RunPath = Path(QStringLiteral("dst/"));
  notice = NoticeOfRun(job, QStringLiteral("/l/0.txt"), QStringLiteral("/l/1.txt"));
  EXPECT_EQ(notice.body, counts);

  // A run that could not write its destination says so, from what the run met.
  job.Interrupted = false;
  job.RunProblem = QStringLiteral("目的地無法寫入：/mnt/ro/（錯誤：30 - Read-only file system）");
  notice = NoticeOfRun(job, QStringLiteral("/l/0.txt"), QStringLiteral("/l/1.txt"));
  EXPECT_TRUE(notice.failed);
  EXPECT_EQ(notice.summary, QStringLiteral("備份失敗：Daily"));
  EXPECT_EQ(notice.body, job.RunProblem + QLatin1Char('\n') + counts);
}

// A run whose log could not be written is told whatever else it did, with the failure on a
// line of its own; the log it names holds nothing to open.
TEST(RunNoticeTest, ALogThatCouldNotBeWrittenIsTold) {
  BackupJob job;
  job.Name = QStringLiteral("Daily");
  job.CopiedFiles = 3;
  const QString failure = QStringLiteral("無法寫入執行日誌 (錯誤：28 - No space left): /l/1.txt");
  for (const QString& after : {QStringLiteral("/l/0.txt"), QStringLiteral("/l/1.txt")}) {
    const RunNotice notice = NoticeOfRun(job, QStringLiteral("/l/0.txt"), after, failure);
    EXPECT_TRUE(notice.failed);
    EXPECT_EQ(notice.summary, QStringLiteral("備份完成：Daily"));
    EXPECT_EQ(notice.body, QStringLiteral("已複製 3 個檔案，未變更 0 個，失敗 0 個。\n") + failure);
    EXPECT_EQ(notice.logPath, QString());
  }
}

// The line shown after runs started by hand: one job by its name, several summed; an
// interrupted run comes before a failed one.
TEST(RunNoticeTest, TheResultLineOfRunsByHand) {
  const auto job = [](const char* name, int copied, int unchanged, int failed, bool interrupted) {
    BackupJob j;
    j.Name = QString::fromUtf8(name);
    j.CopiedFiles = copied;
    j.ExistingFiles = unchanged;
    j.FailedFiles = failed;
    j.Interrupted = interrupted;
    return j;
  };
  const BackupJob good = job("Daily", 1234, 4, 0, false);
  const BackupJob failed = job("Home", 1, 0, 2, false);
  const BackupJob cut = job("Photos", 0, 0, 0, true);
  struct Case {
    std::vector<const BackupJob*> jobs;
    QString elapsed;
    QString line;
  } cases[] = {
      {{&good},
       QStringLiteral("12.345 秒"),
       QStringLiteral(
           "備份完成：Daily　已複製 1,234 個檔案，未變更 4 個，失敗 0 個，費時 12.345 秒。")},
      {{&good},
       QString(),
       QStringLiteral("備份完成：Daily　已複製 1,234 個檔案，未變更 4 個，失敗 0 個。")},
      {{&failed},
       QString(),
       QStringLiteral("備份失敗：Home　已複製 1 個檔案，未變更 0 個，失敗 2 個。")},
      {{&good, &failed},
       QStringLiteral("3 分, 1 秒"),
       QStringLiteral(
           "備份失敗：2 個排程　已複製 1,235 個檔案，未變更 4 個，失敗 2 個，費時 3 分, 1 秒。")},
      {{&good, &failed, &cut},
       QString(),
       QStringLiteral("備份中斷：3 個排程　已複製 1,235 個檔案，未變更 4 個，失敗 2 個。")},
      {{}, QStringLiteral("1 秒"), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(RunResultLine(c.jobs, c.elapsed), c.line);
}

}  // namespace
}  // namespace qv

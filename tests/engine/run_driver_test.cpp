// The run driver: the missing-source branch, destination naming, the compressed branch
// without an archiver, the elapsed-time texts and the summary.
#include "run/run_driver.h"

#include <QDir>
#include <QFile>
#include <cerrno>

#include "archive/compressed_backup.h"
#include "archive/seven_zip_locator.h"
#include "engine/run_context.h"
#include "engine_fixture.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "platform/path_helpers.h"
#include "run/job_table_load.h"
#include "run/run_notice.h"
#include "util/clock.h"
#include "util/elapsed_text.h"
#include "util/error_text.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

using ::testing::_;
using ::testing::NiceMock;

// Adds nothing to EngineTest. It gives the tests below a suite name of their own, and the job
// data, run control, clock and sink they use are inherited from the fixture.
class RunDriverTest : public EngineTest {};

// A run that cannot start beeps and copies nothing; a short log says why, with the summary,
// and the log list has its row.
TEST_F(RunDriverTest, MissingSourceBeepsAndLeavesAShortLogThatSaysWhy) {
  NiceMock<MockPrompter> prompter;
  // Set before RunJob, as the mock only counts calls made after the expectation. NiceMock quiets
  // calls no expectation covers, but a beep with any value other than 64, or a second one, still
  // fails the test.
  EXPECT_CALL(prompter, Beep(64)).Times(1);
  BackupJob& job = AddJob();
  job.Source.Path = Path(QStringLiteral("gone/"));
  // Taken before the run, because RunJob changes the job in place. A run that could not start
  // still has to move the schedule forward.
  const DateValue before = job.NextRun;
  RunJob(data, job);
  EXPECT_EQ(job.FailedFiles, 1);
  EXPECT_TRUE(job.Interrupted);
  EXPECT_TRUE(runs.CancelBackup) << "a run of all checked jobs stops after this one";
  EXPECT_GT(job.NextRun, before);
  EXPECT_EQ(job.LastRun, ToDateValue(clock->Get()));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst"))));
  EXPECT_EQ(RunStartProblem(job),
            QStringLiteral("來源資料夾不存在：") + Path(QStringLiteral("gone/")));
  EXPECT_EQ(QDir(Path(QStringLiteral("Log"))).entryList({QStringLiteral("*.txt")}).size(), 1);
  const QStringList lines = LogLines();
  EXPECT_EQ(lines
                .filter(QStringLiteral(": 備份未執行 (失敗)：來源資料夾不存在：") +
                        Path(QStringLiteral("gone/")))
                .size(),
            1)
      << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("備份執行狀態　　　：備份中斷")));
  EXPECT_TRUE(lines.contains(QStringLiteral("備份失敗檔案總計　：1")));
  ASSERT_EQ(data.logs.Rows().size(), 1u);
  // Column 1 of a log list row holds the state text and column 7 the path of that run's log file.
  EXPECT_EQ(data.logs.Rows()[0].fields[1], QStringLiteral("備份中斷"));
  EXPECT_EQ(data.logs.Rows()[0].fields[7], data.runLog.FilePath());
  // Reads the table back from the job file, so the later NextRun is checked as saved and not just
  // as held in memory. The entry is reached through the table afterwards, since the job reference
  // need not outlive a reload.
  ASSERT_TRUE(LoadJobSettings(data.JobTable, data.jobFile));
  EXPECT_GT(data.JobTable.front().NextRun, before);
}

TEST_F(RunDriverTest, BlankDestinationRunsNothing) {
  NiceMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, Beep(64)).Times(1);
  WriteFile(QStringLiteral("src/a.txt"), "a");
  BackupJob& job = AddJob();
  // Two spaces and not an empty string: a path made of blanks alone has to count as no
  // destination. The source exists, so the destination is the sole reason for the refusal.
  job.Destination.Path = QStringLiteral("  ");
  RunJob(data, job);
  EXPECT_EQ(job.FailedFiles, 1);
  EXPECT_EQ(job.CopiedFiles, 0);
  EXPECT_EQ(LogLines().filter(QStringLiteral(": 備份未執行 (失敗)：沒有指定目標資料夾")).size(), 1);
  EXPECT_EQ(data.logs.Rows().size(), 1u);
}

// A run whose destination root cannot be made (a file stands where it or a folder above it
// belongs) keeps the reason it met, and its notice says it first; its log is as it was.
TEST_F(RunDriverTest, ADestinationThatCannotBeWrittenIsTheNoticesReason) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteFile(QStringLiteral("file"), "f");
  // In the first row the regular file is the destination itself, in the second it is the parent of
  // the destination. Both have to report ENOTDIR, which ApiErrorText turns into the text inside
  // the brackets of the expected reason.
  struct Case {
    QString destination;
    int error;
  } cases[] = {
      {Path(QStringLiteral("file/")), ENOTDIR},
      {Path(QStringLiteral("file/below/")), ENOTDIR},
  };
  for (const Case& c : cases) {
    BackupJob& job = AddJob();
    job.Destination.Path = c.destination;
    RunJob(data, job);
    const QString reason = QStringLiteral("目的地無法寫入：") + c.destination +
                           QStringLiteral("（") + ApiErrorText(c.error) + QStringLiteral("）");
    EXPECT_EQ(job.RunProblem, reason);
    EXPECT_EQ(job.FailedFiles, 1);
    EXPECT_EQ(LogLines().filter(QStringLiteral(": 建立目錄 (失敗)：") + c.destination).size(), 1);
    // The reason is carried by RunProblem and the notice. The log tells of the same failure only
    // through its line about making the directory, checked just above.
    EXPECT_EQ(LogLines().filter(QStringLiteral("目的地無法寫入")).size(), 0);
    const RunNotice notice = NoticeOfRun(job, QString(), data.runLog.FilePath());
    EXPECT_TRUE(notice.failed);
    EXPECT_EQ(notice.summary, QStringLiteral("備份失敗：") + job.Name);
    EXPECT_EQ(notice.body, reason + QStringLiteral("\n已複製 0 個檔案，未變更 0 個，失敗 1 個。"));
    // Drops this round's job so that the next AddJob starts from an empty table. The job reference
    // must not be used past this point.
    data.JobTable.clear();
  }
  // The next run that writes its destination has no reason left, and its notice is the
  // counts alone.
  BackupJob& job = AddJob();
  // Plants a reason as if an earlier run had left it, so the check after the run proves that
  // RunJob clears it and not merely that it was never set.
  job.RunProblem = QStringLiteral("目的地無法寫入：");
  RunJob(data, job);
  EXPECT_EQ(job.RunProblem, QString());
  EXPECT_EQ(NoticeOfRun(job, QString(), data.runLog.FilePath()).body,
            QStringLiteral("已複製 1 個檔案，未變更 0 個，失敗 0 個。"));
}

TEST_F(RunDriverTest, PendingCancelRunsNothing) {
  BackupJob& job = AddJob();
  WriteFile(QStringLiteral("src/a.txt"), "a");
  runs.CancelBackup = true;
  RunJob(data, job);
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("dst"))));
  // A cancelled run leaves LastRun at 0, while a run refused for a missing source is stamped with
  // the current time.
  EXPECT_EQ(job.LastRun, 0);
}

TEST_F(RunDriverTest, SourceFolderNameIsAppendedToTheDestination) {
  WriteFile(QStringLiteral("src/Photos/p.jpg"), "p");
  BackupJob& job = AddJob();
  job.Source.Path = Path(QStringLiteral("src/Photos/"));
  job.CreateSourceFolder = true;
  RunJob(data, job);
  EXPECT_EQ(job.Destination.RunPath, Path(QStringLiteral("dst/Photos/")));
  EXPECT_EQ(ReadFile(QStringLiteral("dst/Photos/p.jpg")), "p");
  // The log shows the destination without its closing slash, although RunPath keeps it.
  EXPECT_EQ(
      LinesWith(QStringLiteral("目標存放資料夾")),
      QStringList{QStringLiteral("目標存放資料夾　　：") + Path(QStringLiteral("dst/Photos"))});
}

TEST_F(RunDriverTest, SummaryOfAQuickRun) {
  WriteFile(QStringLiteral("src/a.txt"), "a");
  // The ampersand is there on purpose: the summary writes it doubled, so the name A&B is expected
  // as A&&B.
  BackupJob& job = AddJob(QStringLiteral("A&B"));
  RunJob(data, job);
  const QStringList lines = LogLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.front().startsWith(QStringLiteral("################### - 開始時間：")));
  EXPECT_TRUE(lines.back().startsWith(QStringLiteral("################### - 完成時間：")));
  EXPECT_TRUE(lines.contains(QStringLiteral("備份排程名稱　　　：A&&B")));
  EXPECT_TRUE(lines.contains(QStringLiteral("備份執行狀態　　　：備份完成")));
  // The clock stood still: no time passed, and the elapsed text is empty.
  EXPECT_TRUE(lines.contains(QStringLiteral("執行備份所花費時間：")));
  EXPECT_EQ(job.RunStart, ToDateValue(clock->Get()));
  EXPECT_GT(job.NextRun, job.RunStart);
  EXPECT_TRUE(sink->panelShown);
}

TEST_F(RunDriverTest, CompressedJobWithoutArchiverFailsAndMovesOn) {
  NiceMock<MockPrompter> prompter;
  // Without an archiver the run has to fail without opening a message, so any ShowMessage call
  // fails the test.
  EXPECT_CALL(prompter, ShowMessage(_, _)).Times(0);
  WriteFile(QStringLiteral("src/a.txt"), "a");
  BackupJob& job = AddJob();
  job.Compressed = true;
  job.ChangedOnly = false;
  const DateValue before = job.NextRun;
  // No archiver on the search path.
  const QByteArray path = qgetenv("PATH");
  // Points the search path at the source folder, which holds only a.txt, so no archiver can be
  // found there.
  qputenv("PATH", QFile::encodeName(Path(QStringLiteral("src"))));
  RunJob(data, job);
  // Put back before the checks, since the environment belongs to the whole process and other tests
  // look for the archiver too.
  qputenv("PATH", path);
  EXPECT_EQ(job.FailedFiles, 1);
  EXPECT_GT(job.NextRun, before);
  EXPECT_EQ(job.LastRun, ToDateValue(clock->Get()));
  EXPECT_TRUE(QFile::exists(JobSettingsPath()));
}

TEST_F(RunDriverTest, CompressedJobPacksADatedArchive) {
  if (!SevenZipAvailable()) GTEST_SKIP() << "no 7-Zip program";
  WriteFile(QStringLiteral("src/a.txt"), "a");
  WriteFile(QStringLiteral("src/sub/b.txt"), "b");
  BackupJob& job = AddJob();
  job.Compressed = true;
  job.ChangedOnly = false;
  RunJob(data, job);
  // The name comes from the fixture's clock and stops at the hour, so a time of 13:39 on that day
  // gives the same name as 13:00.
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("dst/2007年11月23日13時.7z"))));
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(job.LastRun, ToDateValue(clock->Get()));
  EXPECT_FALSE(QFile::exists(CompressListPath())) << "the list file goes to the trash";
}

TEST_F(RunDriverTest, CompressedJobThatFailsShowsTheMessage) {
  if (!SevenZipAvailable()) GTEST_SKIP() << "no 7-Zip program";
  NiceMock<MockPrompter> prompter;
  const QString message =
      QStringLiteral("在執行壓縮備份任務時發生錯誤！！\r\n\r\n") +
      QStringLiteral("發生錯誤的原因：使用者中斷壓縮動作或來源資料夾不存在！！");
  EXPECT_CALL(prompter, ShowMessage(message, MsgIcon::Information)).Times(1);
  BackupJob& job = AddJob();  // an empty source: no file to pack
  job.Compressed = true;
  job.ChangedOnly = false;
  RunJob(data, job);
  EXPECT_EQ(job.LastRun, ToDateValue(clock->Get()));
}

// The files a run works on at once come from the run control when it chooses, else from
// the program's setting, which the run's start reads, else from the default for the run's
// destination.
TEST_F(RunDriverTest, WorkersComeFromTheRunControlOrTheProgramsSetting) {
  const QString local = Home();
  const QString remote = QStringLiteral("ftp://backup.example/share/");
  // The rows pin the order of precedence. With control 5 and setting 3 the answer is 5, and
  // control 1 wins over setting 8 even for the remote destination. With control 0 the setting 3 is
  // used for both destinations, and the destination matters only when both are 0.
  const struct {
    int control;
    int setting;  // 0: not set
    QString destination;
    int expected;
  } cases[] = {{0, 0, local, DefaultRunWorkers()},
               {0, 0, remote, kSlowDestinationRunWorkers},
               {0, 3, local, 3},
               {0, 3, remote, 3},
               {5, 3, local, 5},
               {1, 8, remote, 1}};
  for (const auto& c : cases) {
    // Clears what an earlier row stored, so that a row with setting 0 really tests the default.
    QFile::remove(OptionsFilePath());
    if (c.setting > 0) SetRunWorkersOption(c.setting);
    runs.Workers = c.control;
    EXPECT_EQ(RunWorkers(runs, c.destination), c.expected)
        << c.control << " " << c.setting << " " << c.destination.toStdString();
  }
}

TEST(RunDriverTexts, SourceFolderName) {
  // The last component is the name, with or without a closing slash. The root and an empty path
  // have none and give an empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"/data/Photos/", "Photos"},
      {"/data/Photos", "Photos"},
      {"/media/u/USB/", "USB"},
      {"/", ""},
      {"Photos", "P"},
      {"", ""},
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(GetSourceFolderName(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

TEST(RunDriverTexts, ElapsedText) {
  // Values below 1000 are shown as they are, and larger ones are split into minutes and seconds.
  // 90500 is one minute with 30500 left, shown as 30.500. 61000 leaves whole seconds and shows no
  // decimals after the minute, yet 1000 alone gives 1.000. 120000 leaves nothing and drops the
  // seconds. There is no unit above the minute, so 90000000 / 60000 gives 1,500.
  const std::pair<quint64, const char*> cases[] = {
      {0, "0 奈秒"},        {850, "850 奈秒"},         {1000, "1.000 秒"},
      {45678, "45.678 秒"}, {61000, "1 分, 1 秒"},     {90500, "1 分, 30.500 秒"},
      {120000, "2 分"},     {60500, "1 分, 0.500 秒"}, {90000000, "1,500 分"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(ElapsedText(ms), QString::fromUtf8(text)) << ms;
}

TEST(RunDriverTexts, ElapsedTicksAcrossTheWrap) {
  // Replaces the time source for this test, so the tick count moves only through Advance and the
  // differences below are exact.
  FakeClock clock(QDateTime(QDate(2007, 11, 23), QTime(13, 39, 58)));
  const quint64 now = TickCountNow();
  EXPECT_EQ(ElapsedTicks(now), 0u);
  clock.Advance(2);
  EXPECT_EQ(ElapsedTicks(now), 2000u);
  // A start "after" the current count: the 32-bit counter wrapped in between.
  const quint64 later = TickCountNow();
  // The made-up start must still fit in 32 bits. Otherwise it would be no value the counter can
  // hold, and the expected difference would not apply.
  ASSERT_LT(later + 100, Q_UINT64_C(1) << 32);
  // The start is 100 ticks ahead of the present count, so the elapsed time is one full turn of the
  // counter less 100: 4294967296 - 100 = 4294967196.
  EXPECT_EQ(ElapsedTicks(later + 100), (Q_UINT64_C(1) << 32) - 100);
}

}  // namespace
}  // namespace qv::test

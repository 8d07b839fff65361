// Restores of copied backups: modes 0 and 1, the backup location, a backup inside the
// source, a compressed job without an archive, cancel and the summary.
#include "engine/restore.h"

#include <QDir>
#include <QFile>

#include "engine/run_context.h"
#include "engine_fixture.h"
#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/job_settings.h"
#include "run/restore_job.h"
#include "util/run_control.h"

namespace qv::test {
namespace {

using ::testing::_;
using ::testing::NiceMock;

// The backup is laid out by hand instead of being made by a run, so these tests depend on the
// restore code alone. A test then reads the outcome from the source tree, the job's counters, the
// run log and the log index.
class RestoreTest : public EngineTest {
 protected:
  // A backup in bak/ of the source src/.
  BackupJob& BackedUpJob() {
    // One byte here and two in sub/b.txt: a full restore therefore reports 2 files and 3 bytes,
    // the figures ModeZeroCopiesEveryFile expects. Changing these contents changes those counts.
    WriteFile(QStringLiteral("bak/a.txt"), "a");
    WriteFile(QStringLiteral("bak/sub/b.txt"), "bb");
    BackupJob& job = AddJob(QStringLiteral("R&D"));
    job.Destination.Path = Path(QStringLiteral("bak/"));
    return job;
  }
};

TEST_F(RestoreTest, ModeZeroCopiesEveryFile) {
  BackupJob& job = BackedUpJob();
  WriteFile(QStringLiteral("src/a.txt"), "a");  // identical, copied all the same
  runs.RestoreMode = 0;
  RestoreJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("src")), (QStringList{"a.txt", "sub/b.txt"}));
  EXPECT_EQ(job.CopiedFiles, 2);
  // 1 + 2 bytes: the identical a.txt is counted as well, which shows that mode 0 does not compare
  // before it copies.
  EXPECT_EQ(job.BytesCopied, 3);
  EXPECT_EQ(LinesWith(QStringLiteral("還原檔案 (成功)")).size(), 2);
  EXPECT_TRUE(LogLines().contains(QStringLiteral("還原執行狀態　　　：還原完成")));
  // The job is named R&D; the log writes the ampersand twice.
  EXPECT_TRUE(LogLines().contains(QStringLiteral("還原排程名稱　　　：R&&D")));
  ASSERT_EQ(data.logs.Count(), 1);
  EXPECT_EQ(data.logs.Rows()[0].fields[1], QStringLiteral("還原完成"));
  EXPECT_EQ(data.logs.Rows()[0].fields[7], data.runLog.FilePath());
  // Neither the run times nor the job table change.
  EXPECT_EQ(job.LastRun, 0);
  EXPECT_FALSE(QFile::exists(JobSettingsPath()));
}

TEST_F(RestoreTest, ModeOneSkipsFilesInPlace) {
  BackupJob& job = BackedUpJob();
  runs.RestoreMode = 1;
  RunCounts counts = RestoreJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 2);
  // The first restore put both files in src/, so this one finds them in place and has nothing left
  // to copy.
  counts = RestoreJob(data, job);
  EXPECT_EQ(job.CopiedFiles, 0);
  EXPECT_EQ(job.ExistingFiles, counts.CntSrcFiles);
  EXPECT_EQ(LinesWith(QStringLiteral(": 比對檔案 (成功)：")).size(), 2);
}

TEST_F(RestoreTest, BackupLocationFollowsTheSourceFolderName) {
  WriteFile(QStringLiteral("bak/Docs/d.txt"), "d");
  BackupJob& job = AddJob();
  job.Source.Path = Path(QStringLiteral("Docs/"));
  job.Destination.Path = Path(QStringLiteral("bak/"));
  // With this flag the last folder name of the source is added to the destination: bak/ and Docs
  // give bak/Docs/, and the restore has to look there rather than in bak/ itself.
  job.CreateSourceFolder = true;
  RestoreJob(data, job);
  EXPECT_EQ(ReadFile(QStringLiteral("Docs/d.txt")), "d");
  // For the restore the roles are swapped: the run path of the job's source names the backup
  // folder that is read.
  EXPECT_EQ(job.Source.RunPath, Path(QStringLiteral("bak/Docs/")));
}

TEST_F(RestoreTest, BackupInsideTheSourceIsNotRestored) {
  NiceMock<MockPrompter> prompter;
  // The mock checks the count when it is destroyed at the end of the test, so a beep that never
  // comes fails the test just as a second one does.
  EXPECT_CALL(prompter, Beep(64)).Times(1);
  WriteFile(QStringLiteral("src/Bak/a.txt"), "a");
  BackupJob& job = AddJob();
  job.Destination.Path = Path(QStringLiteral("src/Bak/"));
  RunCounts counts = RestoreJob(data, job);
  // A restore would have added src/a.txt beside Bak/, so the unchanged listing shows that nothing
  // was written.
  EXPECT_EQ(FilesBelow(QStringLiteral("src")), QStringList{"Bak/a.txt"});
  EXPECT_EQ(counts.CntCopiedFiles, 0);
}

TEST_F(RestoreTest, MissingBackupOnlyBeeps) {
  NiceMock<MockPrompter> prompter;
  EXPECT_CALL(prompter, Beep(64)).Times(1);
  BackupJob& job = AddJob();
  job.Destination.Path = Path(QStringLiteral("nothing/"));
  RestoreJob(data, job);
  // A restore that cannot start leaves no trace: neither a log file nor a row in the log index.
  EXPECT_TRUE(QDir(Path(QStringLiteral("Log"))).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(data.logs.Count(), 0);
}

TEST_F(RestoreTest, CompressedJobWithoutArchiveShowsTheMessage) {
  NiceMock<MockPrompter> prompter;
  const QString message =
      QStringLiteral("在執行解壓縮還原任務時發生錯誤！！\r\n\r\n") +
      QStringLiteral("發生錯誤的原因：使用者未選擇還原的壓縮檔或來源檔不存在！！");
  EXPECT_CALL(prompter, ShowMessage(message, MsgIcon::Information)).Times(1);
  BackupJob& job = BackedUpJob();
  job.Compressed = true;
  RestoreJob(data, job);
  EXPECT_TRUE(QDir(Path(QStringLiteral("Log"))).entryList(QDir::Files).isEmpty());
  // The plain files in bak/ are there to be found, but a compressed job does not fall back on
  // them.
  EXPECT_TRUE(FilesBelow(QStringLiteral("src")).isEmpty());
}

TEST_F(RestoreTest, CancelGivesAnInterruptedRestore) {
  BackupJob& job = BackedUpJob();
  // Raised from the progress callback, so the cancel arrives while the restore is at work and not
  // before it starts.
  sink->onProgress = [this] { runs.CancelBackup = true; };
  RestoreJob(data, job);
  EXPECT_TRUE(job.Interrupted);
  EXPECT_TRUE(LogLines().contains(QStringLiteral("還原執行狀態　　　：還原中斷")));
  // An interrupted restore still gets its row in the index, with its own state text.
  EXPECT_EQ(data.logs.Rows().back().fields[1], QStringLiteral("還原中斷"));
}

TEST_F(RestoreTest, SelectedJobRunsUnderTheBusyFlag) {
  BackedUpJob();
  std::vector<bool> scheduler;
  bool busyDuringRun = false;
  sink->onProgress = [&] { busyDuringRun = runs.IsBackingUp; };
  RestoreHooks hooks;
  hooks.setSchedulerEnabled = [&](bool on) { scheduler.push_back(on); };
  RestoreSelectedJob(data, 0, hooks);
  // The scheduler is switched off before the restore and on again after it; the recorded order
  // proves both calls.
  EXPECT_EQ(scheduler, (std::vector<bool>{false, true}));
  EXPECT_TRUE(busyDuringRun);
  EXPECT_FALSE(runs.IsBackingUp);
  EXPECT_FALSE(runs.CancelBackup);
  EXPECT_EQ(ReadFile(QStringLiteral("src/sub/b.txt")), "bb");

  // While a run is under way the command only cancels it.
  runs.IsBackingUp = true;
  // Emptied so that the check below sees the second call alone: a command that only cancels must
  // leave the scheduler as it is.
  scheduler.clear();
  RestoreSelectedJob(data, 0, hooks);
  EXPECT_TRUE(runs.CancelBackup);
  EXPECT_TRUE(scheduler.empty());
}

}  // namespace
}  // namespace qv::test

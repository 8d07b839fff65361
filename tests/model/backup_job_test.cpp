/*
 * Tests the helpers that work on a single BackupJob: a path's text picks its kind, a mode turns
 * into flags and back, and two routines reset a job for creation or deletion. The reset cases
 * first fill the job with values unlike the expected ones, so a field that is not written shows
 * up. The new-job case runs under a fixed clock because the next run is worked out from the
 * current time.
 */
#include "model/backup_job.h"

#include <QDir>

#include "support/test_env.h"
#include "util/clock.h"

namespace qv {
namespace {

TEST(BackupJobTest, PathKinds) {
  const struct {
    const char* path;
    qint32 kind;
  } cases[] = {
      {"ftp://host/dir/", kPathFtp}, {"FTP://host/", kPathFtp},
      {"fTp://", kPathFtp},          {"//server/share/", kPathNetwork},
      {"/home/u/data/", kPathLocal}, {"", kPathLocal},
      {"ftp:/host", kPathLocal},     {"/", kPathLocal},
      {"sftp://host/", kPathLocal},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPathKind(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST(BackupJobTest, ModesAndFlags) {
  const struct {
    BackupMode mode;
    bool compressed, changedOnly, mirror;
  } cases[] = {
      {BackupMode::Full, false, false, false},
      {BackupMode::Differential, false, true, false},
      {BackupMode::Mirror, false, true, true},
      {BackupMode::Compressed, true, false, false},
  };
  for (const auto& c : cases) {
    BackupJob job;
    // Set before each mode so that the check below shows who clears it: Mirror keeps the flag, the
    // other three modes drop it.
    job.RecycleDeleted = true;
    SetBackupMode(job, c.mode);
    EXPECT_EQ(job.Compressed, c.compressed);
    EXPECT_EQ(job.ChangedOnly, c.changedOnly);
    EXPECT_EQ(job.Mirror, c.mirror);
    EXPECT_EQ(job.RecycleDeleted, c.mode == BackupMode::Mirror);
    EXPECT_EQ(GetBackupMode(job), c.mode);
  }
  BackupJob odd;  // flags another program wrote
  // No mode sets both flags. Reading such a job back gives Compressed, so that flag outranks
  // Mirror.
  odd.Compressed = odd.Mirror = true;
  EXPECT_EQ(GetBackupMode(odd), BackupMode::Compressed);
}

class NewJobTest : public test::DataFolderTest {};

TEST_F(NewJobTest, DefaultsOfANewJob) {
  // At 09:05:30 the slot of 09:00 has passed, so 49 steps of ten minutes from 01:00 give 09:10.
  test::FakeClock clock(QDateTime(QDate(2024, 3, 9), QTime(9, 5, 30)));
  BackupJob job;
  job.ListPosition = 7;
  job.Compressed = job.LimitSize = true;
  job.SizeLimitKB = 512;
  job.CopiedFiles = 3;
  job.FailedFiles = 2;
  job.Active = job.Mirror = job.RecycleDeleted = job.Encrypt = job.Interrupted = true;
  job.Index = 4;
  FillNewJobDefaults(job);
  EXPECT_EQ(job.Index, -1);
  EXPECT_EQ(job.Name, QStringLiteral("新的備份排程"));
  EXPECT_TRUE(job.Source.Path.isEmpty());
  EXPECT_EQ(job.Destination.Path, QDir::homePath() + QStringLiteral("/Backup/"));
  EXPECT_EQ(job.Destination.Kind, kPathLocal);
  EXPECT_EQ(job.FileTypes, QStringLiteral("*.*"));
  EXPECT_FALSE(job.Active || job.Mirror || job.RecycleDeleted || job.Encrypt || job.Interrupted ||
               job.SkipFileTypes);
  EXPECT_TRUE(job.SubFolders && job.ChangedOnly && job.CreateSourceFolder);
  EXPECT_EQ(job.EveryMinutes, 10);
  EXPECT_EQ(job.EveryHours + job.EveryDays + job.EveryWeeks + job.EveryMonths + job.RefusedDays, 0);
  EXPECT_EQ(job.FailedFiles, 0);
  EXPECT_EQ(job.Password, QStringLiteral("80962"));
  // Today 01:00 in 10-minute steps, up to now.
  EXPECT_EQ(FromDateValue(job.NextRun), QDateTime(QDate(2024, 3, 9), QTime(9, 10)));
  // Fields the editor sets from its own controls are left alone.
  EXPECT_EQ(job.ListPosition, 7);
  EXPECT_TRUE(job.Compressed && job.LimitSize);
  EXPECT_EQ(job.SizeLimitKB, 512);
  EXPECT_EQ(job.CopiedFiles, 3);
}

// Deleting marks the record and blanks it but leaves the object where it is, so positions in a
// table do not shift.
TEST(BackupJobTest, DeleteClearsInPlace) {
  BackupJob job;
  job.Name = QStringLiteral("x");
  job.Source.Path = QStringLiteral("/a/");
  job.Destination.Path = QStringLiteral("/b/");
  job.Compressed = job.RecycleDeleted = job.LimitSize = true;
  job.SizeLimitKB = 9;
  job.EveryMinutes = job.EveryHours = job.EveryDays = job.EveryWeeks = job.EveryMonths = 1;
  job.NextRun = 45000;
  ClearDeletedJob(job);
  EXPECT_TRUE(job.Deleted);
  EXPECT_TRUE(job.Name.isEmpty() && job.Source.Path.isEmpty() && job.Destination.Path.isEmpty());
  EXPECT_TRUE(job.SubFolders && job.ChangedOnly && job.CreateSourceFolder);
  EXPECT_FALSE(job.Compressed || job.RecycleDeleted || job.LimitSize);
  EXPECT_EQ(job.SizeLimitKB + job.EveryMinutes + job.EveryHours + job.EveryDays + job.EveryWeeks +
                job.EveryMonths,
            0);
  EXPECT_EQ(job.NextRun, 0);
}

}  // namespace
}  // namespace qv

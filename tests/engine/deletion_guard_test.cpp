// The deletion guard of mirror runs: a run that would delete more than the job allows asks
// first, and deletes nothing unless the answer is Yes.
#include <QDir>
#include <QFile>
#include <cstdio>

#include "engine/mirror_count.h"
#include "engine_fixture.h"
#include "model/job_options.h"
#include "run/run_driver.h"

namespace qv::test {
namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::StrictMock;

class DeletionGuardTest : public EngineTest {
 protected:
  // Ten files in the destination, of which the source keeps 10 - gone; percent < 0: the job
  // has no settings of its own.
  BackupJob& GuardedJob(int percent, int gone) {
    for (int i = 0; i < 10; ++i) {
      const QString name = QStringLiteral("f%1.txt").arg(i);
      WriteFile(QStringLiteral("dst/") + name, "x");
      if (i >= gone) WriteFile(QStringLiteral("src/") + name, "x");
    }
    BackupJob& job = AddJob();
    job.Mirror = true;
    JobOptions options;
    options.maxDeletePercent = percent;
    EXPECT_EQ(percent >= 0 ? WriteJobOptions(job.Name, options) : RemoveJobOptions(job.Name), 0);
    return job;
  }
  int Left() const { return static_cast<int>(FilesBelow(QStringLiteral("dst")).size()); }
  void Rename(const QString& from, const QString& to) const {
    ASSERT_EQ(std::rename(QFile::encodeName(Path(from)).constData(),
                          QFile::encodeName(Path(to)).constData()),
              0);
  }
};

// At the limit nothing is asked; above it the question comes, and No (the headless answer
// too) deletes nothing, with a line and a failure.
TEST_F(DeletionGuardTest, AboveTheLimitTheRunAsksAndNoDeletesNothing) {
  struct Case {
    int percent;
    int gone;
    bool asked;
    bool yes;
    int left;
  };
  const Case cases[] = {
      {50, 5, false, false, 5},  {49, 5, true, false, 10}, {49, 5, true, true, 5},
      {100, 9, false, false, 1}, {0, 9, false, false, 1},  {-1, 5, false, false, 5},
      {-1, 6, true, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% " << c.gone << " gone");
    QDir(Path(QStringLiteral("src"))).removeRecursively();
    QDir(Path(QStringLiteral("dst"))).removeRecursively();
    data.JobTable.clear();
    StrictMock<MockPrompter> prompter;
    if (c.asked)
      EXPECT_CALL(prompter, AskYesNo(::testing::Truly([](const QString& text) {
                                       return text.contains(QStringLiteral("超過設定的上限"));
                                     }),
                                     _))
          .WillOnce(Return(c.yes));
    BackupJob& job = GuardedJob(c.percent, c.gone);
    RunJob(data, job);
    EXPECT_EQ(Left(), c.left);
    const bool refused = c.asked && !c.yes;
    EXPECT_EQ(job.FailedFiles, refused ? 1 : 0);
    EXPECT_EQ(LinesWith(QStringLiteral("未獲同意")).size(), refused ? 1 : 0);
  }
}

TEST_F(DeletionGuardTest, HeadlessTheRunRefusesAndStillCopies) {
  GuardedJob(10, 3);
  WriteFile(QStringLiteral("src/new.txt"), "n");
  RunJob(data, data.JobTable.back());
  EXPECT_EQ(Left(), 11);
  EXPECT_EQ(ReadFile(QStringLiteral("dst/new.txt")), "n");
  EXPECT_EQ(LinesWith(QStringLiteral("未獲同意")),
            QStringList{QStringLiteral(": 同步刪除 (失敗)：") + Path(QStringLiteral("dst/")) +
                        QStringLiteral(" 將刪除 3 個檔案（目標檔案的 30.0%，上限 10%），未獲同意，"
                                       "本次備份未刪除任何項目...")});
}

// A folder missing from the source counts every file below it; links count as files and are
// never entered; the share compares with the destination's files.
TEST_F(DeletionGuardTest, TheCountTakesWholeFoldersAndNeverFollowsLinks) {
  WriteFile(QStringLiteral("src/keep/a.txt"), "a");
  WriteFile(QStringLiteral("dst/keep/a.txt"), "a");
  WriteFile(QStringLiteral("dst/keep/b.txt"), "b");
  WriteFile(QStringLiteral("dst/old/x/1.txt"), "1");
  WriteFile(QStringLiteral("dst/old/2.txt"), "2");
  WriteFile(QStringLiteral("outside/3.txt"), "3");
  MakeLink(Path(QStringLiteral("outside")), QStringLiteral("dst/link"));
  const MirrorDeletionCount count = CountMirrorDeletions(
      Path(QStringLiteral("src/")), Path(QStringLiteral("dst/")), true, nullptr);
  EXPECT_EQ(count.destinationFiles, 5);
  EXPECT_EQ(count.deleted, 4);
  EXPECT_TRUE(count.complete);
  EXPECT_TRUE(count.Exceeds(79));
  EXPECT_FALSE(count.Exceeds(80));
}

// The count is made in the source the walk then walks: a source replaced by an empty copy of
// its folder tree after the count (before the walk opens it) deletes nothing.
TEST_F(DeletionGuardTest, ASourceSwappedAfterTheCountDeletesNothing) {
  for (int i = 0; i < 10; ++i) {
    WriteFile(QStringLiteral("src/A/a%1.txt").arg(i), "a");
    WriteFile(QStringLiteral("dst/A/a%1.txt").arg(i), "a");
  }
  BackupJob& job = AddJob();
  job.Mirror = true;
  bool swapped = false;
  sink->onPanel = [&](bool shown) {
    if (!shown || swapped) return;
    swapped = true;
    Rename(QStringLiteral("src"), QStringLiteral("src.old"));
    QDir().mkpath(Path(QStringLiteral("src/A")));
  };
  RunJob(data, job);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(Left(), 10);
  EXPECT_EQ(job.MirrorDeletedFiles, 0);
}

// Files that go from the source in place after the count (the folders stay what they were)
// are deleted only as far as the guard allowed: then the run stops deleting, with a line and
// a failure.
TEST_F(DeletionGuardTest, TheWalkDeletesNoMoreThanTheGuardAllowed) {
  runs.Workers = 1;  // the change comes at a given moment of a walk that takes one file at a time
  for (int i = 0; i < 20; ++i) {
    WriteFile(QStringLiteral("src/A/a%1.txt").arg(i, 2, 10, QLatin1Char('0')), "a");
    WriteFile(QStringLiteral("dst/A/a%1.txt").arg(i, 2, 10, QLatin1Char('0')), "a");
  }
  WriteFile(QStringLiteral("src/first.txt"), "1");
  BackupJob& job = AddJob();
  job.Mirror = true;  // no settings of its own: 50 %, 10 of the 20 files
  sink->onProgress = [&, done = false]() mutable {
    if (done || !sink->strips[2].contains(QStringLiteral("first.txt"))) return;
    done = true;
    for (int i = 0; i < 20; ++i)
      QFile::remove(Path(QStringLiteral("src/A/a%1.txt").arg(i, 2, 10, QLatin1Char('0'))));
  };
  RunJob(data, job);
  EXPECT_EQ(FilesBelow(QStringLiteral("dst/A")).size(), 10);
  EXPECT_EQ(job.MirrorDeletedFiles, 10);
  EXPECT_EQ(job.FailedFiles, 1);
  EXPECT_EQ(LinesWith(QStringLiteral("同步刪除 (失敗)")),
            QStringList{QStringLiteral(": 同步刪除 (失敗)：") + Path(QStringLiteral("dst/A/")) +
                        QStringLiteral(" 要刪除的檔案已達刪除上限允許的 10 個，"
                                       "本次備份不再刪除任何項目...")});
}

// A source without a single file deletes nothing from a destination that holds files,
// whatever folders stand in it, with the guard on or off; one marker file in it is no
// exception to the guard either.
TEST_F(DeletionGuardTest, ASourceWithoutFilesDeletesNothing) {
  const struct {
    const char* name;
    QStringList folders;
    QStringList files;
    int percent;  // < 0: the job has no settings of its own
    const char* line;
  } cases[] = {
      {"mount points", {"src/mnt1", "src/mnt2"}, {}, 0, "來源資料夾是空的"},
      {"empty folders", {"src/a/b/c", "src/d"}, {}, -1, "來源資料夾是空的"},
      {"lost+found", {"src/lost+found"}, {}, 0, "來源資料夾是空的"},
      {"one marker", {}, {"src/.mounted"}, -1, "未獲同意"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(Path(QStringLiteral("src"))).removeRecursively();
    QDir(Path(QStringLiteral("dst"))).removeRecursively();
    data.JobTable.clear();
    RemoveJobOptions(QStringLiteral("測試排程"));
    for (int i = 0; i < 20; ++i) WriteFile(QStringLiteral("dst/d%1/f.txt").arg(i % 3), "x");
    for (int i = 0; i < 20; ++i) WriteFile(QStringLiteral("dst/f%1.txt").arg(i), "x");
    BackupJob& job = AddJob();
    job.Mirror = true;
    if (c.percent >= 0) {
      JobOptions options;
      options.maxDeletePercent = c.percent;
      ASSERT_EQ(WriteJobOptions(job.Name, options), 0);
    }
    for (const QString& f : c.folders) QDir().mkpath(Path(f));
    for (const QString& f : c.files) WriteFile(f, "m");
    RunJob(data, job);
    EXPECT_EQ(Left(), 23 + c.files.size());  // the marker is copied
    EXPECT_EQ(job.MirrorDeletedFiles + job.MirrorDeletedFolders, 0);
    EXPECT_EQ(job.FailedFiles, 1);
    const QStringList lines = LinesWith(QStringLiteral("同步刪除 (失敗)"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(c.line))) << lines[0].toStdString();
  }
}

}  // namespace
}  // namespace qv::test

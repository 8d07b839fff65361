// The deletion guard of mirror runs: a run that would delete more than the job allows asks
// first, and deletes nothing unless the answer is Yes.
#include <QDir>
#include <QFile>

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
  // Ten files in the destination, of which the source keeps 10 - gone.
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
    EXPECT_EQ(WriteJobOptions(job.Name, options), 0);
    return job;
  }
  int Left() const { return static_cast<int>(FilesBelow(QStringLiteral("dst")).size()); }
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
      {100, 9, false, false, 1}, {0, 9, false, false, 1},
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

}  // namespace
}  // namespace qv::test

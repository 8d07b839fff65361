/*
 * Runs jobs picked by name and checks their order, the hooks called, the result returned and the
 * state left behind. The fixture fills the job table with three jobs, the middle one with a source
 * folder that does not exist. Tests pass names, some with hooks, then look at the returned table
 * indexes, the jobs' own fields and the files written. The run flags are shared state and must be
 * down again once the call returns.
 */
#include "run/run_named_jobs.h"

#include <QDir>
#include <QFile>

#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "run/program_data.h"
#include "support/test_env.h"
#include "util/run_control.h"

namespace qv {
namespace {

using ::testing::StrictMock;

class RunNamedJobsTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("Log")));
    WriteFile(QStringLiteral("src/a.txt"), "alpha");
    AddJob(QStringLiteral("Alpha"), Path(QStringLiteral("src/")), Path(QStringLiteral("out1/")));
    AddJob(QStringLiteral("Missing"), Path(QStringLiteral("nothing/")),
           Path(QStringLiteral("out2/")));
    AddJob(QStringLiteral("Gamma"), Path(QStringLiteral("src/")), Path(QStringLiteral("out3/")));
  }
  void AddJob(const QString& name, const QString& source, const QString& destination) {
    BackupJob job;
    job.Name = name;
    // Taken before the push, so it equals the job's place in the table: 0 Alpha, 1 Missing, 2
    // Gamma.
    job.Index = static_cast<qint32>(data.JobTable.size());
    job.Source.Path = source;
    job.Destination.Path = destination;
    job.FileTypes = QStringLiteral("*.*");
    job.SubFolders = true;
    job.EveryDays = 1;
    job.NextRun = ToDateValue(QDate(2020, 1, 1), QTime(1, 0));
    data.JobTable.push_back(job);
  }
};

// Names match whatever their case and run in the order given, not the table's: gamma, MISSING and
// Alpha give 2, 1, 0.
TEST_F(RunNamedJobsTest, RunsKnownNamesInOrderAndBeepsForUnknownOnes) {
  // Strict, so any prompter call besides the two expected beeps fails the test.
  StrictMock<test::MockPrompter> prompter;
  EXPECT_CALL(prompter, Beep(kBeepInformation)).Times(2);  // "Nobody" and the missing source
  std::vector<QString> events;
  NamedRunHooks hooks;
  hooks.beforeJob = [&](int i) {
    events.push_back(QStringLiteral("before ") + QString::number(i));
  };
  hooks.afterJob = [&](int i, const RunCounts&) {
    events.push_back(QStringLiteral("after ") + QString::number(i));
    // Still set after each job, the last one included; it is down only once the whole call has
    // returned.
    EXPECT_TRUE(runs.IsBackingUp);
  };
  hooks.unknownName = [&](const QString& n) { events.push_back(QStringLiteral("unknown ") + n); };
  // Fails if the run switches the scheduler on, but does not require the hook to be called.
  hooks.setSchedulerEnabled = [&](bool on) { EXPECT_FALSE(on); };
  bool restored = false;
  hooks.restoreWindow = [&] { restored = true; };

  const NamedRunResult result = RunNamedJobs(data,
                                             {QStringLiteral("gamma"), QStringLiteral("Nobody"),
                                              QStringLiteral("MISSING"), QStringLiteral("Alpha")},
                                             hooks);

  EXPECT_EQ(result.ran, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(result.unknown, QStringList{QStringLiteral("Nobody")});
  EXPECT_EQ(events, (std::vector<QString>{"before 2", "after 2", "unknown Nobody", "before 1",
                                          "after 1", "before 0", "after 0"}));
  // The missing source cancelled only its own run.
  EXPECT_TRUE(data.JobTable[1].Interrupted);
  // A source folder that is not there counts as one failed file.
  EXPECT_EQ(data.JobTable[1].FailedFiles, 1);
  EXPECT_FALSE(data.JobTable[0].Interrupted);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out1/a.txt"))));
  for (int i : {0, 2}) EXPECT_GT(data.JobTable[static_cast<size_t>(i)].LastRun, 0.0);

  // The closing steps.
  EXPECT_TRUE(restored);
  EXPECT_FALSE(runs.IsBackingUp);
  EXPECT_FALSE(runs.CancelBackup);
  // Each run has its row, the one whose source is missing too.
  EXPECT_EQ(data.logs.Count(), 3);
  EXPECT_EQ(ReadFile(QStringLiteral("Log/RADove.log")).count("\r\n"), 3);
  // The canonical form is used because the current path comes with symbolic links resolved.
  EXPECT_EQ(QDir::currentPath(), QDir(Home()).canonicalPath());
}

// The job itself runs as usual; only the window hook is skipped.
TEST_F(RunNamedJobsTest, FromTheCommandLineTheWindowIsNotRestored) {
  data.jobFile.StartedFromCommandLine = true;
  bool restored = false;
  NamedRunHooks hooks;
  hooks.restoreWindow = [&] { restored = true; };
  EXPECT_EQ(RunNamedJobs(data, {QStringLiteral("Alpha")}, hooks).ran, std::vector<int>{0});
  EXPECT_FALSE(restored);
}

TEST_F(RunNamedJobsTest, NothingHappensWithoutJobsOrWithoutKnownNames) {
  StrictMock<test::MockPrompter> prompter;
  // Covers both calls below: the unknown name beeps once, the empty name does not, and the call
  // with an empty table adds none.
  EXPECT_CALL(prompter, Beep(kBeepInformation)).Times(1);
  NamedRunResult result = RunNamedJobs(data, {QStringLiteral("Nobody"), QString()});
  EXPECT_TRUE(result.ran.empty());
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Log/RADove.log"))));  // no closing steps

  data.JobTable.clear();
  result = RunNamedJobs(data, {QStringLiteral("Alpha")});  // no job at all: not even a beep
  EXPECT_TRUE(result.ran.empty());
  EXPECT_EQ(result.unknown, QStringList{QStringLiteral("Alpha")});
}

TEST_F(RunNamedJobsTest, KeepGoingStopsTheRemainingNames) {
  int asked = 0;
  NamedRunHooks hooks;
  // True on the first call, false on the second. It is asked before each name, so Alpha runs and
  // Gamma is not started, which leaves its LastRun at 0.
  hooks.keepGoing = [&] { return ++asked < 2; };
  const NamedRunResult result =
      RunNamedJobs(data, {QStringLiteral("Alpha"), QStringLiteral("Gamma")}, hooks);
  EXPECT_EQ(result.ran, std::vector<int>{0});
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(data.JobTable[2].LastRun, 0.0);
}

}  // namespace
}  // namespace qv

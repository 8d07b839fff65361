/*
 * Checks one tick of the scheduler, which runs the due jobs, moves inactive ones on and says how
 * long to wait for the next tick. Time comes from a fake clock that starts at ten o'clock, and a
 * recording hook usually stands in for the real run. With a command line, the tick runs the named
 * jobs instead and asks the program to exit. The flags for a running and a cancelled backup are
 * shared with the run code, so the tests also check how a tick leaves them.
 */
#include "run/scheduler_tick.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "logs/log_index.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "model/next_run.h"
#include "run/program_data.h"
#include "support/test_env.h"
#include "util/clock.h"
#include "util/run_control.h"

namespace qv {
namespace {

using ::testing::NiceMock;
using ::testing::StrictMock;

// Builds a time on the same day as the fake clock, so that tests can speak in hours and minutes
// alone.
DateValue At(int h, int m, int s = 0) { return ToDateValue(QDate(2024, 5, 10), QTime(h, m, s)); }

// Counts how often the minute changes between two times, not how many full minutes pass. From
// 10:00:30 to 10:01:00 is one although only 30 seconds go by, and from 10:05:00 back to 10:03:30
// is minus two, from minute 5 to minute 3.
TEST(MinuteBoundariesTest, CountsMinuteBoundariesBetweenTimes) {
  struct Case {
    DateValue from, to;
    qint64 expected;
  } cases[] = {
      {At(10, 0, 30), At(10, 1, 0), 1},  // half a minute, one boundary
      {At(10, 0, 59), At(10, 1, 0), 1},
      {At(10, 0, 0), At(10, 0, 59), 0},  // same minute
      {At(10, 0, 10), At(10, 2, 5), 2},
      {At(10, 5, 0), At(10, 3, 30), -2},  // in the past
      {At(23, 59, 30), ToDateValue(QDate(2024, 5, 11), QTime(0, 0, 0)), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MinuteBoundaries(c.from, c.to), c.expected) << c.from << " -> " << c.to;
  // A time that is not a number has no distance at all, so the result is empty instead of some
  // arbitrary count.
  EXPECT_FALSE(MinuteBoundaries(At(10, 0), std::nan("")).has_value());
}

// One boundary or less, overdue times included, gives the short interval; from two on, the long
// one does. Having no next run at all also counts as far away.
TEST(MinuteBoundariesTest, IntervalIsShortWithinOneBoundaryOrOverdue) {
  for (qint64 m : {-100LL, -1LL, 0LL, 1LL}) EXPECT_EQ(NextTickInterval(m), kTickNearMs) << m;
  for (qint64 m : {2LL, 3LL, kNoNearestRun}) EXPECT_EQ(NextTickInterval(m), kTickFarMs) << m;
}

TEST(MinuteBoundariesTest, ATimeEqualToNowIsDue) {
  EXPECT_TRUE(IsDue(At(10, 0), At(10, 0)));
  EXPECT_TRUE(IsDue(At(9, 59, 59), At(10, 0)));
  EXPECT_FALSE(IsDue(At(10, 0, 1), At(10, 0)));
}

class SchedulerTickTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    clock_ = std::make_unique<test::FakeClock>(QDateTime(QDate(2024, 5, 10), QTime(10, 0, 0)));
  }
  void TearDown() override {
    clock_.reset();
    DataFolderTest::TearDown();
  }
  // The reference points into the job table, a vector, so it must not be used after another Add,
  // which may move the elements.
  BackupJob& Add(const QString& name, DateValue nextRun, bool active = true) {
    BackupJob job;
    job.Name = name;
    job.Active = active;
    job.Index = static_cast<qint32>(data.JobTable.size());
    job.EveryMinutes = 10;
    job.NextRun = nextRun;
    job.Source.Path = Path(QStringLiteral("src/"));
    job.Destination.Path = Path(QStringLiteral("out/") + name + QLatin1Char('/'));
    job.FileTypes = QStringLiteral("*.*");
    data.JobTable.push_back(job);
    return data.JobTable.back();
  }
  // A run driver that records the order and moves the job on as a run does.
  TickHooks Recording() {
    TickHooks hooks;
    hooks.runJob = [this](BackupJob& job) {
      EXPECT_TRUE(runs.IsBackingUp);
      ran_.push_back(job.Name);
      job.LastRun = NowValue();
      // Without this step the job would still be due, and the next tick would run it again.
      job.NextRun = AdvanceNextRun(job);
      clock_->Advance(5);  // a run takes time
    };
    hooks.restoreWindow = [this] { ++restored_; };
    return hooks;
  }
  std::unique_ptr<test::FakeClock> clock_;
  std::vector<QString> ran_;
  int restored_ = 0;
};

// A and B are due, B exactly at the current time. Off is due too but inactive, so it gets a new
// time without being run.
TEST_F(SchedulerTickTest, DueActiveJobsRunInListOrderAndInactiveOnesMoveOn) {
  NiceMock<test::MockPrompter> prompter;
  Add(QStringLiteral("A"), At(9, 0));
  Add(QStringLiteral("Later"), At(12, 0));
  Add(QStringLiteral("Off"), At(9, 30), /*active=*/false);
  Add(QStringLiteral("B"), At(10, 0));  // exactly now
  std::vector<int> shown;
  TickHooks hooks = Recording();
  hooks.showNextRun = [&](int row) { shown.push_back(row); };

  const TickOutcome outcome = SchedulerTick(data, QString(), 3, hooks);

  EXPECT_EQ(ran_, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_EQ(outcome.ran, 2);
  // Rows are reported when their next run changes, whether through a run or only by moving on.
  // Later, at row 1, is not due and stays out.
  EXPECT_EQ(shown, (std::vector<int>{0, 2, 3}));
  EXPECT_GT(data.JobTable[2].NextRun, NowValue());  // moved to the next slot after now
  EXPECT_EQ(data.JobTable[2].LastRun, 0);
  EXPECT_EQ(data.JobTable[1].NextRun, At(12, 0));
  EXPECT_EQ(restored_, 1);
  EXPECT_FALSE(runs.IsBackingUp);
  EXPECT_FALSE(runs.CancelBackup);
  EXPECT_FALSE(outcome.exitProgram);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Log/RADove.log"))));  // index saved
}

// The near job is added second, so the interval must come from the earliest time in the whole
// table and not from the first row. At ten o'clock, 10:01 is one boundary away and 10:02 is two.
TEST_F(SchedulerTickTest, IntervalFollowsTheNearestNextRun) {
  struct Case {
    DateValue nextRun;
    int interval;
  } cases[] = {
      {At(10, 1, 0), kTickNearMs},  // one boundary away
      {At(10, 2, 0), kTickFarMs},   // two boundaries away
      {At(11, 0, 0), kTickFarMs},
  };
  for (const Case& c : cases) {
    // Jobs pile up in the shared table, so a near one from the previous case would otherwise
    // decide the interval.
    data.JobTable.clear();
    Add(QStringLiteral("Far"), At(15, 0));
    Add(QStringLiteral("Near"), c.nextRun);
    const TickOutcome outcome = SchedulerTick(data, QString(), 3, Recording());
    EXPECT_EQ(outcome.intervalMs, c.interval) << c.nextRun;
    EXPECT_EQ(outcome.ran, 0);
  }
  EXPECT_EQ(restored_, 0);  // nothing ran: the window is left alone
  data.JobTable.clear();
  EXPECT_EQ(SchedulerTick(data, QString(), 3, Recording()).intervalMs, kTickFarMs);  // no jobs
}

TEST_F(SchedulerTickTest, TheClockIsReadOnceForTheTickAndAgainAfterEachRun) {
  NiceMock<test::MockPrompter> prompter;
  for (int i = 0; i < 1000; ++i) Add(QStringLiteral("Idle%1").arg(i), At(12, 0));
  Add(QStringLiteral("Due"), At(9, 0));
  Add(QStringLiteral("AlsoDue"), At(10, 0));
  int reads = 0;
  // Wraps the fake clock to count its readings, while time itself still comes from the fixture.
  SetClock([&] {
    ++reads;
    return clock_->Get();
  });
  TickHooks hooks = Recording();
  const auto record = hooks.runJob;
  int readsAtRuns = 0;
  hooks.runJob = [&](BackupJob& job) {
    // Overwritten by each run, so in the end it holds the count at the start of the last one. A
    // higher total afterwards proves that the clock was read again.
    readsAtRuns = reads;
    record(job);
  };
  const TickOutcome outcome = SchedulerTick(data, QString(), 3, hooks);
  EXPECT_EQ(ran_, (std::vector<QString>{QStringLiteral("Due"), QStringLiteral("AlsoDue")}));
  EXPECT_EQ(outcome.ran, 2);
  // Idle jobs cost no reading; each run costs its own and one after it.
  EXPECT_LT(reads, 20);
  EXPECT_GT(reads, readsAtRuns);
  EXPECT_EQ(outcome.intervalMs, kTickFarMs);
  // The counting function refers to local variables of this test and must not stay installed once
  // they are gone.
  SetClock([this] { return clock_->Get(); });
}

TEST_F(SchedulerTickTest, ATickDuringARunDoesNothing) {
  Add(QStringLiteral("A"), At(9, 0));
  // Set by hand to imitate a run in progress. The tick must return at once and leave the flag
  // alone, since it belongs to that other run.
  runs.IsBackingUp = true;
  const TickOutcome outcome = SchedulerTick(data, QString(), 3, Recording());
  EXPECT_TRUE(outcome.skipped);
  EXPECT_TRUE(ran_.empty());
  EXPECT_TRUE(runs.IsBackingUp);
}

TEST_F(SchedulerTickTest, CancelEndsTheTickAndLeavesTheOtherJobsDue) {
  NiceMock<test::MockPrompter> prompter;
  for (const char* name : {"A", "B", "C"}) Add(QString::fromLatin1(name), At(9, 0));
  TickHooks hooks = Recording();
  const auto record = hooks.runJob;
  hooks.runJob = [&](BackupJob& job) {
    // The job is recorded and moved on before the cancel, so A is no longer due, while B and C
    // keep their nine o'clock start.
    record(job);
    runs.CancelBackup = true;  // the user pressed "取消備份" during the first job
  };
  const TickOutcome outcome = SchedulerTick(data, QString(), 3, hooks);
  EXPECT_EQ(ran_, std::vector<QString>{QStringLiteral("A")});
  // The tick clears the flag when it ends. Otherwise the next one could not start the jobs left
  // over.
  EXPECT_FALSE(runs.CancelBackup);
  EXPECT_TRUE(IsDue(data.JobTable[1].NextRun, NowValue()));
  EXPECT_TRUE(IsDue(data.JobTable[2].NextRun, NowValue()));
  EXPECT_LE(outcome.intervalMs, kTickFarMs);

  ran_.clear();
  SchedulerTick(data, QString(), 3, Recording());  // the next tick starts them
  EXPECT_EQ(ran_, (std::vector<QString>{QStringLiteral("B"), QStringLiteral("C")}));
}

// An exception from one run must not end the tick. The failed job counts as run, gets its afterJob
// call and is marked as interrupted with one failed file, and then B runs as usual.
TEST_F(SchedulerTickTest, ARunThatThrowsFailsAloneAndTheOthersStillRun) {
  NiceMock<test::MockPrompter> prompter;
  Add(QStringLiteral("A"), At(9, 0));
  Add(QStringLiteral("B"), At(9, 0));
  TickHooks hooks = Recording();
  const auto record = hooks.runJob;
  hooks.runJob = [&](BackupJob& job) {
    if (job.Name == QStringLiteral("A")) throw std::runtime_error("no memory");
    record(job);
  };
  std::vector<int> after;
  hooks.afterJob = [&](int row) { after.push_back(row); };

  const TickOutcome outcome = SchedulerTick(data, QString(), 3, hooks);

  EXPECT_EQ(ran_, std::vector<QString>{QStringLiteral("B")});
  EXPECT_EQ(outcome.ran, 2);
  EXPECT_EQ(after, (std::vector<int>{0, 1}));
  EXPECT_EQ(data.JobTable[0].FailedFiles, 1);
  EXPECT_TRUE(data.JobTable[0].Interrupted);
  // A threw before the hook could set its next time, so the tick itself has to move it on.
  EXPECT_GT(data.JobTable[0].NextRun, NowValue());  // not due again at the next tick
  EXPECT_FALSE(runs.IsBackingUp);
}

TEST_F(SchedulerTickTest, ANonWorkingTimetableDoesNotRunAtEveryTick) {
  NiceMock<test::MockPrompter> prompter;
  BackupJob& job = Add(QStringLiteral("Broken"), At(9, 0), /*active=*/false);
  // With a step of zero minutes no later time can be found. The job gets the unreachable next run
  // instead, so it is neither due again nor counted as near when the interval is chosen.
  job.EveryMinutes = 0;
  SchedulerTick(data, QString(), 3, Recording());
  EXPECT_EQ(data.JobTable[0].NextRun, UnreachableNextRun());
  EXPECT_EQ(SchedulerTick(data, QString(), 3, Recording()).intervalMs, kTickFarMs);
}

TEST_F(SchedulerTickTest, CommandLineRunsTheNamedJobsAndAsksForTheExit) {
  StrictMock<test::MockPrompter> prompter;
  // Named jobs go through the real run and not the recording hook, so there must be a source file
  // to copy.
  WriteFile(QStringLiteral("src/a.txt"), "alpha");
  QDir().mkpath(Path(QStringLiteral("Log")));
  // Neither job is due at ten o'clock, which shows that naming a job is enough to run it.
  Add(QStringLiteral("One"), At(15, 0));
  Add(QStringLiteral("Two"), At(15, 0));
  data.jobFile.StartedFromCommandLine = true;
  EXPECT_CALL(prompter, Beep(kBeepInformation)).Times(1);  // "Nobody" is no job
  int disabled = 0;
  std::vector<int> before;
  TickHooks hooks = Recording();
  hooks.disableWindow = [&] { ++disabled; };
  hooks.named.beforeJob = [&](int row) { before.push_back(row); };

  const TickOutcome outcome =
      SchedulerTick(data, QStringLiteral("  \"two\" Nobody one  "), 3, hooks);

  EXPECT_TRUE(outcome.exitProgram);
  EXPECT_EQ(outcome.ran, 3);
  // The text is split at blanks, quotes are taken off and case is ignored, so "two" finds row 1
  // and one finds row 0, in the order typed.
  EXPECT_EQ(before, (std::vector<int>{1, 0}));
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(restored_, 0);  // started from the command line: the window is not re-enabled
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/One/a.txt"))));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("out/Two/a.txt"))));
  EXPECT_FALSE(runs.IsBackingUp);
}

TEST_F(SchedulerTickTest, CommandLineWithoutNamesRunsNothingAndStillExits) {
  StrictMock<test::MockPrompter> prompter;
  Add(QStringLiteral("One"), At(9, 0));  // due, but a command line never checks due jobs
  data.jobFile.StartedFromCommandLine = true;
  // A quoted blank holds no name. The strict mock has no expectations, so even a beep for an
  // unknown name would fail the test.
  const TickOutcome outcome = SchedulerTick(data, QStringLiteral("\" \""), 3, Recording());
  EXPECT_TRUE(outcome.exitProgram);
  EXPECT_EQ(outcome.ran, 0);
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace qv

#pragma once
// The scheduler tick of the main window: starts the active jobs whose time has come, one
// after another in list order, moves inactive due jobs on, and chooses how soon the next
// tick comes. With a command line it runs the named jobs instead and asks for the exit.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "run/run_named_jobs.h"
#include "util/date_value.h"

namespace qv {

struct BackupJob;
struct ProgramData;

// Intervals of the scheduler timer.
constexpr int kTickNearMs = 2000;      // a job is due within one minute boundary, or overdue
constexpr int kTickFarMs = 30000;      // every job is further away
constexpr int kTickFirstMs = 1000;     // SetSchedulerEnabled(true): the first tick after a second
constexpr qint64 kNoNearestRun = 999;  // the tick's starting minimum

// The number of minute boundaries between two times (as the clock shows whole minutes):
// the minute of `to` minus the minute of `from`, negative when `to` lies in an earlier
// minute. Nothing for values that are not times.
std::optional<qint64> MinuteBoundaries(DateValue from, DateValue to);

// 2000 ms when the nearest next run is at most one minute boundary away (or past), else
// 30000 ms.
int NextTickInterval(qint64 nearestMinuteBoundaries);

// True when a NextRun has come at `now` (a time equal to now has come).
bool IsDue(DateValue nextRun, DateValue now);

// What the window shows around a tick. Every hook is optional.
struct TickHooks {
  // The run driver; RunJob when empty.
  std::function<void(BackupJob& job)> runJob;
  // A due active job is about to run: the job list and the toolbar are disabled, the clock
  // stops, the job's row is selected and column 3 shows the current date-time.
  std::function<void(int jobIndex)> beforeJob;
  // After the run: column 3 shows LastRun.
  std::function<void(int jobIndex)> afterJob;
  // For every due job, run or moved on: column 4 shows NextRun.
  std::function<void(int jobIndex)> showNextRun;
  // With a command line, before the named runs: the job list and the toolbar are disabled
  // and the clock stops.
  std::function<void()> disableWindow;
  // Closing step when not started from the command line: the information beep when the
  // window is shown, the job list, the toolbar and both timers enabled again.
  std::function<void()> restoreWindow;
  // Passed on to RunNamedJobs (its restoreWindow is not used: the tick closes itself).
  NamedRunHooks named;
};

struct TickOutcome {
  bool skipped = false;            // a run was under way: nothing was done
  int ran = 0;                     // jobs run (with a command line: the number of names)
  qint64 nearest = kNoNearestRun;  // smallest minute-boundary count seen
  int intervalMs = 0;              // the next interval (without a command line)
  bool exitProgram = false;        // a command line was run: the exit command follows
  NamedRunResult named;            // with a command line: what its runs gave
};

// One tick. commandLine is the program's command line (trimmed here); backupPriority the
// priority index for scheduled runs. The caller stops the timer before and, unless the
// outcome asks for the exit, starts it again with intervalMs afterwards.
TickOutcome SchedulerTick(ProgramData& data, const QString& commandLine, int backupPriority,
                          const TickHooks& hooks = {});

}  // namespace qv

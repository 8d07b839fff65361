#pragma once
// Runs the jobs named on the command line, one after the other.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "model/run_counts.h"

namespace qv {

struct BackupJob;
struct ProgramData;

// What the caller shows around the runs. Every hook is optional: the main window fills
// them, the headless run fills only the reports it prints.
struct NamedRunHooks {
  // Before a run: the job's row is selected and column 3 shows the current date-time.
  std::function<void(int jobIndex)> beforeJob;
  // SetSchedulerEnabled of the main window.
  std::function<void(bool enabled)> setSchedulerEnabled;
  // After a run (column 3 shows LastRun, column 4 NextRun), with the run's counts.
  std::function<void(int jobIndex, const RunCounts& counts)> afterJob;
  // A name that matched no job (after the information beep).
  std::function<void(const QString& name)> unknownName;
  // Checked before each name: false stops the remaining names (headless interrupt).
  std::function<bool()> keepGoing;
  // Closing step when not started from the command line: beep when the window is visible,
  // re-enable the job list, the toolbar and both timers.
  std::function<void()> restoreWindow;
};

struct NamedRunResult {
  std::vector<int> ran;  // JobTable indices, in the order run
  QStringList unknown;   // names that matched no job (also all names when there is no job)
  bool stopped = false;  // keepGoing ended the runs early
};

// The first element of table (not deleted) whose Name equals name without regard to case;
// -1 when there is none.
int FindJobByName(const std::vector<BackupJob>& table, const QString& name);

// Runs each named job of data's JobTable through RunJob, in order. A name that matches no job
// sounds the information beep and is skipped; a cancel ends only the job that was running. When a
// job ran, the closing steps follow: status panel 2 emptied, normal priority, progress
// panel hidden, control's IsBackingUp and CancelBackup cleared, the log index
// saved, and the data folder made the current directory again.
NamedRunResult RunNamedJobs(ProgramData& data, const QStringList& names,
                            const NamedRunHooks& hooks = {});

// The closing steps after the runs of a tick or of a command line: the window back (unless
// started from the command line), status panel 2 emptied, normal priority, the progress
// panel hidden, the run flags cleared, the log index saved.
void CloseRuns(ProgramData& data, const std::function<void()>& restoreWindow);

}  // namespace qv

#include "run/scheduler_tick.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/command_line.h"
#include "model/next_run.h"
#include "model/options.h"
#include "platform/process_priority.h"
#include "run/program_data.h"
#include "run/run_driver.h"
#include "util/clock.h"
#include "util/progress_sink.h"
#include "util/run_control.h"

namespace qv {
namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr qint64 kMsPerMinute = 60000;

// Whole milliseconds of a date value; nothing for NaN, infinities and absurd magnitudes.
std::optional<qint64> ToMs(DateValue v) {
  if (!std::isfinite(v) || std::fabs(v) > 1.0e7) return std::nullopt;
  return std::llround(v * kMsPerDay);
}

qint64 FloorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

template <typename F, typename... Args>
void Call(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

}  // namespace

std::optional<qint64> MinuteBoundaries(DateValue from, DateValue to) {
  const auto a = ToMs(from);
  const auto b = ToMs(to);
  if (!a || !b) return std::nullopt;
  return FloorDiv(*b, kMsPerMinute) - FloorDiv(*a, kMsPerMinute);
}

int NextTickInterval(qint64 nearestMinuteBoundaries) {
  return nearestMinuteBoundaries <= 1 ? kTickNearMs : kTickFarMs;
}

bool IsDue(DateValue nextRun, DateValue now) {
  const auto a = ToMs(nextRun);
  const auto b = ToMs(now);
  if (!a || !b) return false;
  return *a <= *b;
}

TickOutcome SchedulerTick(ProgramData& data, const QString& commandLine, int backupPriority,
                          const TickHooks& hooks) {
  RunControl& control = data.runs;
  std::vector<BackupJob>& jobs = data.JobTable;
  TickOutcome outcome;
  if (control.IsBackingUp) {
    outcome.skipped = true;
    return outcome;
  }
  control.IsBackingUp = true;
  control.CancelBackup = false;
  const QString command = commandLine.trimmed();
  if (command.isEmpty()) {
    // The clock is read once for the tick and again after each run, which takes time: with
    // many jobs a reading per job would cost more than the whole check.
    DateValue now = NowValue();
    // One job's trouble must not keep the tick from the others or from re-arming.
    for (size_t i = 0; i < jobs.size() && !control.CancelBackup; ++i) {
      const int row = static_cast<int>(i);
      bool ran = false;
      try {
        if (IsDue(jobs[i].NextRun, now)) {
          if (jobs[i].Active) {
            ApplyBackupPriority(backupPriority);
            Call(hooks.beforeJob, row);
            ran = true;
            RunJobSafely(data, jobs[i], hooks.runJob);
            ++outcome.ran;
            Call(hooks.afterJob, row);
          } else {
            jobs[i].NextRun = AdvanceNextRun(jobs[i]);
          }
          Call(hooks.showNextRun, row);
        }
      } catch (const std::exception& e) {
        // From a step around the run (the run's own trouble is handled inside it).
        std::fprintf(stderr, "排程檢查發生內部錯誤：%s\n", e.what());
      }
      if (ran) now = NowValue();
      if (i >= jobs.size()) break;
      const auto m = MinuteBoundaries(now, jobs[i].NextRun);
      if (m && *m < outcome.nearest) outcome.nearest = *m;
    }
    outcome.intervalMs = NextTickInterval(outcome.nearest);
  } else {
    Call(hooks.disableWindow);
    const QStringList names = ParseCommandLine(command);
    // The tick's own closing step below re-enables the window once.
    NamedRunHooks named = hooks.named;
    named.restoreWindow = nullptr;
    outcome.named = RunNamedJobs(data, names, named);
    outcome.ran = static_cast<int>(names.size());
  }

  if (outcome.ran > 0) CloseRuns(data, hooks.restoreWindow);
  control.IsBackingUp = false;
  outcome.exitProgram = !command.isEmpty();
  return outcome;
}

}  // namespace qv

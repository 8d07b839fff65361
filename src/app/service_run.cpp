#include "app/service_run.h"

#include <QElapsedTimer>
#include <algorithm>

#include "app/headless_run.h"
#include "app/launch_mode.h"
#include "app/service_notifier.h"
#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "model/run_counts.h"
#include "platform/data_folder.h"
#include "platform/file_signature.h"
#include "platform/instance_lock.h"
#include "platform/interrupt_signals.h"
#include "run/job_table_load.h"
#include "run/program_data.h"
#include "run/run_driver.h"
#include "run/run_notice.h"
#include "run/run_session.h"
#include "run/scheduler_tick.h"
#include "util/clock.h"
#include "util/progress_sink.h"
#include "util/prompter.h"

namespace qv {
namespace {

// How often a long wait between ticks looks whether Backup.rtm changed.
constexpr int kWatchMs = kTickNearMs;

// The service ticks as the window does, but holds the data folder's lock only while it runs
// jobs: between ticks a window or a command-line run may take the folder. Only what is read
// without the lock decides whether a tick needs it; everything the tick uses is read again
// under the lock.
class Service {
 public:
  Service() {
    // Loads deal with overdue jobs as the window's start-up does: inactive ones move on, active
    // ones stay due (the headless overdue prompt runs out at once, so the tick runs them). A
    // load writes nothing without the lock: what it moved is saved by the next tick under it.
    data_.jobFile.SaveMovesOnLoad = false;
  }

  ProgramData& Data() { return data_; }

  // Waits ms, looking at Backup.rtm meanwhile: a change brings the tick forward. True when an
  // interrupt came.
  bool Wait(int ms) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      const qint64 left = ms - waited.elapsed();
      if (left <= 0) return InterruptRequested();
      if (WaitForInterrupt(static_cast<int>(std::min<qint64>(left, kWatchMs)))) return true;
      if (SignatureOf(JobSettingsPath()) != seen_) return false;
    }
  }

  // One tick; returns the interval to the next one.
  int Tick() {
    ReloadIfChanged();
    const DateValue now = NowValue();
    qint64 nearest = kNoNearestRun;
    bool anyDue = false;
    for (const BackupJob& job : data_.JobTable) {
      anyDue = anyDue || IsDue(job.NextRun, now);
      const auto m = MinuteBoundaries(now, job.NextRun);
      if (m && *m < nearest) nearest = *m;
    }
    if ((!anyDue && !data_.jobFile.unsavedMoves) || InterruptRequested())
      return NextTickInterval(nearest);

    InstanceLock lock;
    const InstanceLock::Outcome locked = lock.TryAcquire();
    if (locked != InstanceLock::Outcome::Acquired) {
      // A window or a command-line run holds the folder: it ticks, or it saves its own results
      // and the changed Backup.rtm is read again here. Said once until the next tick of its own.
      if (!skipReported_)
        PrintError(locked == InstanceLock::Outcome::HeldByOther
                       ? QStringLiteral("另一個 Quorvane 正在使用資料夾 %1，排程由它執行。")
                             .arg(DataFolder())
                       : QStringLiteral("無法鎖定資料夾：%1").arg(DataFolder()));
      skipReported_ = true;
      return NextTickInterval(nearest);
    }
    skipReported_ = false;
    SetInterruptNoteForRun(true);
    // The other holder may have changed every file since the last look.
    RemoveSaveLeftovers();
    LoadProgramData(data_);
    RunCounts counts;
    TickHooks hooks;
    hooks.runJob = [this, &counts](BackupJob& job) { counts = RunJob(data_, job); };
    QString logBefore;
    hooks.beforeJob = [this, &counts, &logBefore](int index) {
      counts = RunCounts();
      logBefore = data_.runLog.FilePath();
      PrintError(QStringLiteral("「%1」開始備份").arg(data_.JobTable[size_t(index)].Name));
    };
    hooks.afterJob = [this, &counts, &logBefore](int index) {
      const BackupJob& job = data_.JobTable[size_t(index)];
      PrintError(JobResultLine(job, counts));
      const QString logFailure = data_.runLog.FailureText();
      if (!logFailure.isEmpty()) PrintError(logFailure);
      const RunNotice notice = NoticeOfRun(job, logBefore, data_.runLog.FilePath(), logFailure);
      if (notice.failed || NotifySuccessOption()) NotifySession(notice);
    };
    const TickOutcome outcome = SchedulerTick(data_, QString(), ProcessPriorityOption(), hooks);
    // Inactive due jobs and the load's overdue ones were only moved on in the table; a run
    // saved it already.
    if (!data_.JobTable.empty()) SaveJobSettingsIfChanged(data_.JobTable, data_.jobFile);
    SaveLogIndexIfChanged(data_.logs);
    // Still under the lock: nobody else has written the file since this load and save.
    seen_ = SignatureOf(JobSettingsPath());
    SetInterruptNoteForRun(false);
    return outcome.intervalMs;
  }

 private:
  void ReloadIfChanged() {
    const FileSignature now = SignatureOf(JobSettingsPath());
    if (loaded_ && now == seen_) return;
    const bool first = !loaded_;
    loaded_ = true;
    seen_ = now;
    LoadJobSettings(data_.JobTable, data_.jobFile);
    if (!first)
      PrintError(QStringLiteral("備份排程已重新載入（%1 個）。").arg(data_.JobTable.size()));
  }

  ProgramData data_;
  FileSignature seen_;
  bool loaded_ = false;
  bool skipReported_ = false;
};

}  // namespace

int RunService(const QStringList& arguments) {
  if (arguments.size() > 1) {
    PrintError(QStringLiteral("--service 之後不接受其他參數。"));
    return 2;
  }
  if (!EnsureDataFolder()) {
    PrintError(QStringLiteral("無法建立資料夾：%1").arg(DataFolder()));
    return 1;
  }
  ServiceLock serviceLock;
  switch (serviceLock.TryAcquire()) {
    case InstanceLock::Outcome::Acquired:
      break;
    case InstanceLock::Outcome::HeldByOther:
      PrintError(QStringLiteral("Quorvane 排程服務已在執行中（資料夾 %1）。").arg(DataFolder()));
      return kServiceExitRunning;
    case InstanceLock::Outcome::Error:
      PrintError(QStringLiteral("無法鎖定資料夾：%1").arg(DataFolder()));
      return 1;
  }
  EnterDataFolder();

  Service service;
  // A signal during a run stops it as the cancel button does: its log and the job table are
  // saved, and the service ends after the tick.
  const InterruptHandlers interrupts(service.Data().runs.CancelBackup);
  HeadlessPrompter prompter;
  SetPrompter(&prompter);
  SetProgressSink(nullptr);
  SetInterruptNoteForRun(false);

  PrintError(QStringLiteral("Quorvane 排程服務已啟動（資料夾 %1）。").arg(DataFolder()));
  int interval = kTickFirstMs;
  // Each tick's runs take a thread of their own, as they do under the window.
  RunSession session;
  while (!service.Wait(interval)) {
    session.Start([&] { interval = service.Tick(); });
    session.Wait();
  }
  PrintError(QStringLiteral("Quorvane 排程服務已結束。"));

  SetInterruptNoteForRun(true);
  SetPrompter(nullptr);
  return 0;
}

}  // namespace qv

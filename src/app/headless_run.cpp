#include "app/headless_run.h"

#include <unistd.h>

#include <memory>

#include "app/launch_mode.h"
#include "app/terminal_progress.h"
#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/command_line.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "model/run_counts.h"
#include "platform/data_folder.h"
#include "platform/instance_lock.h"
#include "platform/interrupt_signals.h"
#include "platform/own_files.h"
#include "platform/terminal.h"
#include "rules/exclusions.h"
#include "rules/file_types.h"
#include "run/job_table_load.h"
#include "run/program_data.h"
#include "run/run_named_jobs.h"
#include "run/run_session.h"
#include "util/prompter.h"
#include "util/run_control.h"

namespace qv {
namespace {

// Messages of the run go to the standard error stream on a line of their own.
class TerminalPrompter : public HeadlessPrompter {
 public:
  explicit TerminalPrompter(TerminalProgress* progress) : progress_(progress) {}
  void ShowMessage(const QString& text, MsgIcon icon) override {
    if (progress_) progress_->ClearLine();
    HeadlessPrompter::ShowMessage(text, icon);
  }

 private:
  TerminalProgress* progress_;
};

// 0 when this process holds the data folder's lock, else the exit status (after a line).
int LockDataFolder(InstanceLock& lock) {
  switch (lock.TryAcquire()) {
    case InstanceLock::Outcome::Acquired:
      return 0;
    case InstanceLock::Outcome::HeldByOther:
      PrintError(QStringLiteral("Quorvane 已在執行中（資料夾 %1），本次未執行任何備份。")
                     .arg(DataFolder()));
      return kExitLocked;
    case InstanceLock::Outcome::Error:
      break;
  }
  PrintError(QStringLiteral("無法鎖定資料夾：%1").arg(DataFolder()));
  return kExitFailures;
}

// Runs the named jobs with a line for each on the standard output stream and one for each
// name that matches no job on the standard error stream.
NamedRunResult RunTheNames(ProgramData& data, const QStringList& names,
                           TerminalProgress* progress) {
  NamedRunHooks hooks;
  hooks.beforeJob = [&](int index) {
    if (progress) progress->SetJobName(data.JobTable[static_cast<size_t>(index)].Name);
  };
  hooks.afterJob = [&](int index, const RunCounts& counts) {
    if (progress) progress->ClearLine();
    PrintOutput(JobResultLine(data.JobTable[static_cast<size_t>(index)], counts));
    if (data.runLog.Failed()) PrintError(data.runLog.FailureText());
  };
  hooks.unknownName = [&](const QString& name) {
    if (progress) progress->ClearLine();
    PrintError(QStringLiteral("找不到名為「%1」的備份排程。").arg(name));
  };
  hooks.keepGoing = [] { return !InterruptRequested(); };

  QStringList tokens;
  for (const QString& name : names)
    if (!name.isEmpty()) tokens << name;
  NamedRunResult result;
  if (tokens.isEmpty()) {
    PrintError(QStringLiteral("命令列沒有指定任何備份排程名稱。"));
  } else if (data.JobTable.empty()) {
    PrintError(QStringLiteral("資料夾 %1 中沒有任何備份排程。").arg(DataFolder()));
    result.unknown = tokens;
  } else {
    result = RunNamedJobs(data, tokens, hooks);
  }
  return result;
}

}  // namespace

void LoadProgramData(ProgramData& data) {
  data.exclusions.ExclusionsEnabled = ExclusionsEnabledOption();
  data.logs.SetRestrictionIndex(LogRestrictionsOption());
  LoadExclusions(data.exclusions);
  std::vector<FileTypeList> fileTypes;
  LoadFileTypeLists(fileTypes);
  LoadJobSettings(data.JobTable, data.jobFile);
  LoadLogIndex(data.logs);
}

QString JobResultLine(const BackupJob& job, const RunCounts& counts) {
  QString line =
      QStringLiteral("「%1」%2：已複製 %3、未變更 %4、失敗 %5、排除 %6")
          .arg(job.Name, job.Interrupted ? QStringLiteral("備份中斷") : QStringLiteral("備份完成"),
               QString::number(job.CopiedFiles), QString::number(job.ExistingFiles),
               QString::number(job.FailedFiles), QString::number(counts.CntExcFiles));
  if (job.Interrupted && !IsFolder(job.Source.RunPath))
    line += QStringLiteral("（來源資料夾不存在：%1）").arg(job.Source.RunPath);
  return line;
}

int RunHeadless(const QStringList& arguments) {
  if (!EnsureDataFolder()) {
    PrintError(QStringLiteral("無法建立資料夾：%1").arg(DataFolder()));
    return kExitFailures;
  }
  InstanceLock lock;
  if (const int refused = LockDataFolder(lock)) return refused;
  RemoveSaveLeftovers();

  const QString commandLine = QuotedCommandLine(JobNames(arguments));
  EnterDataFolder();
  ProgramData data;
  data.jobFile.StartedFromCommandLine = !commandLine.isEmpty();
  const InterruptHandlers interrupts(data.runs.CancelBackup);

  // On a terminal a line rewritten in place; elsewhere (a log file, the journal) a line of
  // its own at most once a second.
  std::unique_ptr<TerminalProgress> progress;
  if (!IsQuietRequest(arguments))
    progress = std::make_unique<TerminalProgress>(0, stderr, StderrIsTerminal());
  TerminalPrompter prompter(progress.get());
  SetPrompter(&prompter);
  SetProgressSink(progress.get());

  LoadProgramData(data);
  // The runs take a thread of their own, as they do under the window.
  NamedRunResult result;
  RunSession session;
  session.Start(
      [&] { result = RunTheNames(data, ParseCommandLine(commandLine.trimmed()), progress.get()); });
  session.Wait();

  // The exit command's saves. Without a single job loaded nothing ran, and rewriting the
  // job table would only replace a file that could not be read by an empty one.
  if (!data.JobTable.empty()) SaveJobSettingsIfChanged(data.JobTable, data.jobFile);
  SaveLogIndexIfChanged(data.logs);
  if (progress) progress->ClearLine();
  SetProgressSink(nullptr);
  SetPrompter(nullptr);
  return NamedRunStatus(data.JobTable, result, InterruptRequested());
}

}  // namespace qv

/*
 * Answers --dry-run and --verify: reads the job table and the exclusion rules from disk, finds
 * each named job and prints the report that PreviewReport or VerifyReport makes for it. One table,
 * one set of rules and one cancel flag serve all names of a call. IsJobCheck has to have said yes
 * first, because RunJobCheck reads arguments[0] without looking at the size.
 */
#include "app/job_checks.h"

#include <vector>

#include "app/launch_mode.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "platform/data_folder.h"
#include "platform/interrupt_signals.h"
#include "platform/own_files.h"
#include "platform/read_file.h"
#include "rules/exclusions.h"
#include "run/job_checks.h"
#include "util/run_control.h"

namespace qv {

namespace {

const QString kDryRun = QStringLiteral("--dry-run");
const QString kVerify = QStringLiteral("--verify");

// The job table as it is on disk, read without dealing with overdue jobs or writing back.
std::vector<BackupJob> ReadJobs() {
  std::vector<BackupJob> table;
  QByteArray bytes;
  // A file that cannot be read leaves the table empty, and each name is then reported as not
  // found.
  if (ReadRegularFile(JobSettingsPath(), bytes) == 0) ReadJobTable(bytes, table, true);
  return table;
}

// The rules a run would apply; Exc.txt is read only when it is there, so nothing is written.
ExclusionRules ReadRules() {
  ExclusionRules rules;
  rules.ExclusionsEnabled = ExclusionsEnabledOption();
  if (rules.ExclusionsEnabled && PathSize(DataFilePath(QStringLiteral("Exc.txt"))) >= 10)
    LoadExclusions(rules);
  else
    rules.ExclusionsEnabled = false;
  return rules;
}

}  // namespace

bool IsJobCheck(const QStringList& arguments) {
  return !arguments.isEmpty() && (arguments[0] == kDryRun || arguments[0] == kVerify);
}

int RunJobCheck(const QStringList& arguments) {
  const bool verify = arguments[0] == kVerify;
  const QStringList names = JobNames(arguments.mid(1));
  if (names.isEmpty()) {
    PrintError(QStringLiteral("請在 %1 之後指定備份排程名稱。").arg(arguments[0]));
    return 2;
  }
  std::vector<BackupJob> table = ReadJobs();
  const ExclusionRules rules = ReadRules();
  // Declared before the handlers that are given it, so that it outlives them.
  CancelFlag cancel;
  InterruptHandlers interrupts(cancel);
  int status = 0;
  for (const QString& name : names) {
    BackupJob* job = nullptr;
    // The search does not stop at a hit: of two jobs with equal names the later one is checked.
    for (BackupJob& j : table)
      if (!j.Deleted && j.Name.compare(name, Qt::CaseInsensitive) == 0) job = &j;
    if (job == nullptr) {
      PrintError(QStringLiteral("找不到備份排程：%1").arg(name));
      // An unknown name outranks a failed check in either order: a 1 becomes 2 here, and further
      // down 1 is set only over 0.
      status = 2;
      continue;
    }
    const JobCheckReport report =
        verify ? VerifyReport(*job, &rules, &cancel) : PreviewReport(*job, &rules, &cancel);
    for (const QString& line : report.lines) PrintOutput(line);
    const bool ok = report.ok;
    if (!ok && status == 0) status = 1;
    if (cancel) break;
  }
  return status;
}

}  // namespace qv

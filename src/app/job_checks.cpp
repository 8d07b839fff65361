#include "app/job_checks.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>
#include <vector>

#include "app/launch_mode.h"
#include "engine/preview_walk.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "model/options.h"
#include "paths/date_tags.h"
#include "platform/data_folder.h"
#include "platform/interrupt_signals.h"
#include "platform/path_helpers.h"
#include "platform/read_file.h"
#include "rules/exclusions.h"
#include "run/verify_backup.h"
#include "util/locale_text.h"
#include "util/run_control.h"

namespace qv {

namespace {

const QString kDryRun = QStringLiteral("--dry-run");
const QString kVerify = QStringLiteral("--verify");

// The job table as it is on disk, read without dealing with overdue jobs or writing back.
std::vector<BackupJob> ReadJobs() {
  std::vector<BackupJob> table;
  QByteArray bytes;
  if (ReadRegularFile(JobSettingsPath(), bytes) == 0) ReadJobTable(bytes, table, true);
  return table;
}

// The rules a run would apply; Exc.txt is read only when it is there, so nothing is written.
ExclusionRules ReadRules() {
  ExclusionRules rules;
  rules.ExclusionsEnabled = ExclusionsEnabledOption();
  if (rules.ExclusionsEnabled && QFileInfo(DataFilePath(QStringLiteral("Exc.txt"))).size() >= 10)
    LoadExclusions(rules);
  else
    rules.ExclusionsEnabled = false;
  return rules;
}

// The paths of a run that would start now.
void SetRunPaths(BackupJob& job) {
  job.Source.RunPath = job.Source.Path;
  job.Destination.RunPath = ExpandDateTags(job.Destination.Path);
  if (job.CreateSourceFolder) job.Destination.RunPath += GetSourceFolderName(job.Source.Path);
}

bool Preview(BackupJob& job, const ExclusionRules& rules, const CancelFlag& cancel) {
  SetRunPaths(job);
  PrintOutput(QStringLiteral("預覽「%1」：%2 → %3")
                  .arg(job.Name, job.Source.RunPath, job.Destination.RunPath));
  const BackupPreview preview = PreviewBackup(job, &rules, &cancel);
  for (const QString& line : preview.lines) PrintOutput(QStringLiteral("  ") + line);
  for (const QString& line : preview.Summary()) PrintOutput(line);
  return preview.failures == 0;
}

bool Verify(const BackupJob& job, const ExclusionRules& rules, const CancelFlag& cancel) {
  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  const VerifyResult result = VerifyLatestBackup(job, &rules, workers, &cancel);
  if (result.where.isEmpty()) {
    PrintOutput(QStringLiteral("驗證「%1」：找不到備份。").arg(job.Name));
    return false;
  }
  PrintOutput(QStringLiteral("驗證「%1」：%2 → %3").arg(job.Name, job.Source.Path, result.where));
  for (const QString& line : result.problems) PrintOutput(QStringLiteral("  ") + line);
  if (job.Compressed) {
    PrintOutput(result.Ok() ? QStringLiteral("壓縮檔測試正確。") : QStringLiteral("壓縮檔測試失敗。"));
  } else {
    PrintOutput(QStringLiteral("比對 %1 個檔案，%2 個不符。")
                    .arg(GroupedInteger(result.checked), GroupedInteger(result.problems.size())));
  }
  return result.Ok();
}

}  // namespace

bool IsJobCheck(const QStringList& arguments) {
  return !arguments.isEmpty() && (arguments[0] == kDryRun || arguments[0] == kVerify);
}

int RunJobCheck(const QStringList& arguments) {
  const bool verify = arguments[0] == kVerify;
  const QStringList names = arguments.mid(1);
  if (names.isEmpty()) {
    PrintError(QStringLiteral("請在 %1 之後指定備份排程名稱。").arg(arguments[0]));
    return 2;
  }
  std::vector<BackupJob> table = ReadJobs();
  const ExclusionRules rules = ReadRules();
  CancelFlag cancel;
  InterruptHandlers interrupts(cancel);
  int status = 0;
  for (const QString& name : names) {
    BackupJob* job = nullptr;
    for (BackupJob& j : table)
      if (!j.Deleted && j.Name.compare(name, Qt::CaseInsensitive) == 0) job = &j;
    if (job == nullptr) {
      PrintError(QStringLiteral("找不到備份排程：%1").arg(name));
      status = 2;
      continue;
    }
    const bool ok = verify ? Verify(*job, rules, cancel) : Preview(*job, rules, cancel);
    if (!ok && status == 0) status = 1;
    if (cancel) break;
  }
  return status;
}

}  // namespace qv

// Restores one job of the data folder (QUORVANE_HOME) in restore mode 0, as the main
// window's restore command does, for the benchmark script:
//   restore_bench NAME
// Exit status 0 when no file failed, 1 otherwise, 2 for a name without a job.
#include <QCoreApplication>
#include <cstdio>
#include <vector>

#include "engine/restore.h"
#include "engine/run_context.h"
#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/data_folder.h"
#include "run/job_table_load.h"
#include "run/program_data.h"
#include "run/restore_job.h"
#include "util/run_control.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "用法：restore_bench 名稱\n");
    return 2;
  }
  qv::EnsureDataFolder();
  qv::EnterDataFolder();
  qv::ProgramData data;
  data.jobFile.StartedFromCommandLine = true;  // no overdue questions while loading
  qv::LoadJobSettings(data.JobTable, data.jobFile);
  qv::LoadLogIndex(data.logs);
  for (qv::BackupJob& job : data.JobTable) {
    if (job.Name.compare(args[1], Qt::CaseInsensitive) != 0) continue;
    data.runs.IsBackingUp = true;
    qv::RestoreJob(data, job);
    qv::SaveLogIndex(data.logs);
    std::printf("還原：%d 個檔案，失敗 %d\n", job.CopiedFiles, job.FailedFiles);
    return job.FailedFiles == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "找不到備份排程：%s\n", qPrintable(args[1]));
  return 2;
}

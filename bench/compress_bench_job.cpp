// One compressed run of a job at a chosen compression level, in the data folder
// (QUORVANE_HOME), for bench/compress_bench, which builds this file itself against the core
// library:
//   compress_bench_job switch LEVEL            prints the add switches of the level
//   compress_bench_job run LEVEL SOURCE DEST   packs SOURCE into a dated archive in DEST
// The run goes through RunJob as a scheduled run does: list file, archiver, listing in the
// run log, log-list row, job table. Exit status 0 when the archive was written without a
// failed file, 1 otherwise, 2 for bad arguments.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <vector>

#include "archive/compressed_backup.h"
#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/data_folder.h"
#include "run/job_table_load.h"
#include "run/program_data.h"
#include "run/run_driver.h"
#include "util/run_control.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  bool ok = false;
  const int level = args.size() >= 3 ? args[2].toInt(&ok) : -1;
  if (!ok || level < 0 || level > 2) {
    std::fprintf(stderr, "用法：compress_bench_job switch|run 0|1|2 [來源 目標]\n");
    return 2;
  }
  if (args[1] == QLatin1String("switch") && args.size() == 3) {
    std::printf("%s\n", qPrintable(qv::CompressSwitch(level, false, QString())));
    return 0;
  }
  if (args[1] != QLatin1String("run") || args.size() != 5) {
    std::fprintf(stderr, "用法：compress_bench_job switch|run 0|1|2 [來源 目標]\n");
    return 2;
  }
  qv::EnsureDataFolder();
  qv::EnterDataFolder();
  qv::ProgramData data;
  data.jobFile.StartedFromCommandLine = true;  // no overdue questions while loading
  qv::LoadJobSettings(data.JobTable, data.jobFile);
  qv::LoadLogIndex(data.logs);

  qv::BackupJob job;
  qv::FillNewJobDefaults(job);
  job.Name = QStringLiteral("compress_bench");
  job.Source.Path = QDir::cleanPath(args[3]) + QLatin1Char('/');
  job.Destination.Path = QDir::cleanPath(args[4]) + QLatin1Char('/');
  job.CreateSourceFolder = false;
  job.FileTypes = QStringLiteral("*.*");
  qv::SetBackupMode(job, qv::BackupMode::Compressed);
  std::erase_if(data.JobTable, [&](const qv::BackupJob& j) { return j.Name == job.Name; });
  for (std::size_t i = 0; i < data.JobTable.size(); ++i) data.JobTable[i].Index = qint32(i);
  job.Index = static_cast<qint32>(data.JobTable.size());
  data.JobTable.push_back(job);

  data.runs.CompressLevel = level;
  data.runs.IsBackingUp = true;
  qv::RunJob(data, data.JobTable.back());
  qv::SaveLogIndex(data.logs);
  const qv::BackupJob& done = data.JobTable.back();
  const bool written = data.logs.Count() > 0 && data.logs.Rows().back().fields[0] == job.Name;
  return written && done.FailedFiles == 0 ? 0 : 1;
}

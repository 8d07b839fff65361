// Adds a job to Backup.rtm in the data folder (QUORVANE_HOME), for the benchmark script:
//   bench_job NAME full|diff|mirror|compressed SOURCE DESTINATION
// A job of the same name is replaced. Folders get a trailing separator, as the editor
// stores them; the source folder's name is not added below the destination.
#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <vector>

#include "model/backup_job.h"
#include "model/job_settings.h"
#include "platform/data_folder.h"
#include "run/job_table_load.h"
#include "util/clock.h"
#include "util/run_control.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "用法：bench_job 名稱 full|diff|mirror|compressed 來源 目標\n");
    return 2;
  }
  const QString mode = args[2];
  const std::map<QString, qv::BackupMode> modes = {
      {QStringLiteral("full"), qv::BackupMode::Full},
      {QStringLiteral("diff"), qv::BackupMode::Differential},
      {QStringLiteral("mirror"), qv::BackupMode::Mirror},
      {QStringLiteral("compressed"), qv::BackupMode::Compressed}};
  const auto found = modes.find(mode);
  if (found == modes.end()) {
    std::fprintf(stderr, "未知的備份模式：%s\n", qPrintable(mode));
    return 2;
  }
  const qv::BackupMode backupMode = found->second;
  qv::EnsureDataFolder();
  qv::JobFile file;
  file.StartedFromCommandLine = true;  // no overdue questions while loading
  std::vector<qv::BackupJob> table;
  qv::LoadJobSettings(table, file);

  qv::BackupJob job;
  qv::FillNewJobDefaults(job);
  job.Name = args[1];
  const auto folder = [](QString p) {
    return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
  };
  job.Source.Path = folder(args[3]);
  job.Destination.Path = folder(args[4]);
  job.Source.Kind = qv::GetPathKind(job.Source.Path);
  job.Destination.Kind = qv::GetPathKind(job.Destination.Path);
  job.CreateSourceFolder = false;
  job.SubFolders = true;
  job.FileTypes = QStringLiteral("*.*");
  job.SkipFileTypes = false;
  job.LimitSize = false;
  job.SizeLimitKB = 0;
  qv::SetBackupMode(job, backupMode);
  job.Active = false;  // runs only when named

  bool replaced = false;
  for (qv::BackupJob& existing : table)
    if (existing.Name.compare(job.Name, Qt::CaseInsensitive) == 0) {
      job.Index = existing.Index;
      existing = job;
      replaced = true;
    }
  if (!replaced) {
    job.Index = static_cast<qint32>(table.size());
    table.push_back(job);
  }
  if (!qv::SaveJobSettings(table, file)) {
    std::fprintf(stderr, "無法寫入 %s\n",
                 qPrintable(qv::DataFilePath(QStringLiteral("Backup.rtm"))));
    return 1;
  }
  return 0;
}

#pragma once
// A preview of a backup: the run's own walk (folder_walker.h), driven so that it decides every
// folder, file and mirror removal as the run decides them and changes nothing at all: no
// file, no folder, no log, no job table, no record of the run. What the run would do is told
// as lines and counts.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace qv {

class CancelFlag;
struct BackupJob;
struct ExclusionRules;
struct RunContext;

struct BackupPreview {
  QStringList lines;  // in walk order: "複製：path", "取代：path", "排除檔案：path", ...
  qint64 copyFiles = 0, copyBytes = 0;        // new files
  qint64 replaceFiles = 0, replaceBytes = 0;  // files whose copy would be replaced
  qint64 unchangedFiles = 0;
  qint64 linkFiles = 0;  // unchanged since the previous run's folder: linked, not copied
  qint64 excludedFiles = 0, excludedFolders = 0;
  qint64 deleteFiles = 0, deleteFolders = 0;  // mirror removals (files below removed folders too)
  qint64 failures = 0;                        // what could not be read, or cannot be copied
  // The closing lines: what would happen in all.
  QStringList Summary() const;
};

// The preview of a run of job (its RunPaths set as the run sets them) with run's settings,
// rules and cancel: the walk of a run that copies file by file, or the files a compressed
// job's archive would take. run counts as the run would; its log is not written.
BackupPreview PreviewWalk(RunContext& run, const BackupJob& job);
// The same with the settings a run of job starts with, the rules given and workers files
// worked on at once.
BackupPreview PreviewBackup(const BackupJob& job, const ExclusionRules* exclusions,
                            const CancelFlag* cancel = nullptr, int workers = 1);

// The files a run of job would take (the same selection, whatever the destination holds),
// each with where its copy goes below the destination root given.
struct SelectedFile {
  QString source;
  QString destination;
};
std::vector<SelectedFile> SelectedFiles(const BackupJob& job, const ExclusionRules* exclusions,
                                        const QString& destinationRoot,
                                        const CancelFlag* cancel = nullptr);

}  // namespace qv

#pragma once
// A preview of a backup: the walk a run of the job would make (the same exclusions, file
// types, size limit, comparison and mirror removals), reading both trees and writing nothing
// at all: no file, no folder, no log, no job table. What it would do is told as lines and
// counts.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace qv {

class CancelFlag;
struct BackupJob;
struct ExclusionRules;

struct BackupPreview {
  QStringList lines;  // in walk order: "複製：path", "取代：path", "排除檔案：path", ...
  qint64 copyFiles = 0, copyBytes = 0;        // new files
  qint64 replaceFiles = 0, replaceBytes = 0;  // files whose copy would be replaced
  qint64 unchangedFiles = 0;
  qint64 excludedFiles = 0, excludedFolders = 0;
  qint64 deleteFiles = 0, deleteFolders = 0;  // mirror removals (files below removed folders too)
  qint64 failures = 0;                        // what could not be read, or cannot be copied
  // The closing lines: what would happen in all.
  QStringList Summary() const;
};

// The preview of a run of job (its RunPaths set as the run sets them) that copies file by
// file; a compressed job lists the files its archive would take.
BackupPreview PreviewBackup(const BackupJob& job, const ExclusionRules* exclusions,
                            const CancelFlag* cancel = nullptr);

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

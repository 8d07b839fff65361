#pragma once
// Pieces shared by the backup walker and the restore walker.
#include <QString>
#include <QtGlobal>

#include "engine/records.h"

namespace qv {

// The attributes a destination folder gets from its source folder: the source's, 144 when
// they cannot be read, 176 for a root.
// How a folder's files are chosen by the job's file types: exclude mode lists every name and
// leaves out the files that match; include mode lets the search select them. A blank pattern
// list leaves nothing out and takes every file.
struct FileTypeChoice {
  explicit FileTypeChoice(const BackupJob& job);
  bool exclude;      // the job's patterns leave files out
  QString patterns;  // what the folder search looks for
  bool everyName;    // the search delivers every name (subfolders included)
  // A file the search delivered that the job's patterns leave out.
  bool LeavesOut(const QString& name) const;

 private:
  QString fileTypes_;  // the job's patterns, when they leave files out; empty otherwise
};

quint32 FolderAttributesFor(const QString& sourceFolder);

// True when inner, with links resolved, is outer or lies below it (both must exist).
bool ResolvesInside(const QString& inner, const QString& outer);

// The record's folder with its "/".
QString FolderOf(const FileSearchRec& record);

// Whether a file is backed up or restored.
enum class CopyAction { Backup, Restore };

// The progress panel's folder texts, rebuilt only when the folder changes (the files of one
// folder share them).
const QString& SourceStripText(const QString& folder);       // "來源目錄：" + folder
const QString& DestinationStripText(const QString& folder);  // "目標目錄：" + folder

}  // namespace qv

#pragma once
// Pieces shared by the backup walker and the restore walker.
#include <QString>
#include <QtGlobal>

#include "engine/records.h"

namespace qv {

// The attributes a destination folder gets from its source folder: the source's, 144 when
// they cannot be read, 176 for a root.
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

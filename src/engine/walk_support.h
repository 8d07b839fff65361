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

// One record reused for the destination of every file decided.
FileSearchRec& TargetRecord();

struct CopyResult;
struct RunContext;
class ProgressSink;

// A file found unchanged: its "(成功)" comparison line, the three strips, a pump when due and
// the count.
void RecordUnchangedFile(RunContext& run, const FileSearchRec& source, const QString& path,
                         const QString& destinationFolder, ProgressSink& sink);
// Counts and logs the outcome of one copy of a backup or of a restore.
enum class CopyAction { Backup, Restore };
void RecordCopyOutcome(RunContext& run, const CopyResult& result, CopyAction action,
                       const QString& path);

// The progress panel's folder texts, rebuilt only when the folder changes (the files of one
// folder share them).
const QString& SourceStripText(const QString& folder);       // "來源目錄：" + folder
const QString& DestinationStripText(const QString& folder);  // "目標目錄：" + folder

}  // namespace qv

#pragma once
// Statistics of the current run, reset by the run driver at the start of every run.
#include <QtGlobal>

namespace qv {

extern qint32 CntSrcFiles;         // files examined (excluded ones included)
extern qint32 CntCopiedFiles;      // files copied
extern qint32 CntExistFiles;       // files skipped as unchanged
extern qint32 CntExcFiles;         // files skipped by an exclusion rule or the size limit
extern qint32 CntSrcFolders;       // folders entered, plus destination folders created
extern qint32 CntExcFolders;       // folders skipped by an exclusion rule
extern qint32 CntFailedFiles;      // failed copies, searches, folder creations, deletions
extern qint32 CntWarnFiles;        // copies whose times or attributes could not be set
extern qint32 CntSyncDelFiles;     // mirror deletions
extern qint32 CntSyncDelFolders;
extern qint32 CntRecycledFiles;    // mirror removals into the trash
extern qint32 CntRecycledFolders;
extern qint64 CopiedBytes;         // sum of the sizes of the copied files

void ResetRunCounters();

}  // namespace qv

#pragma once
// Statistics of the current run, reset by the run driver at the start of every run.
#include "model/run_counts.h"

namespace qv {

extern RunCounts Counts;

// The members of the current run's statistics by their own names.
inline qint32& CntSrcFiles = Counts.CntSrcFiles;
inline qint32& CntCopiedFiles = Counts.CntCopiedFiles;
inline qint32& CntExistFiles = Counts.CntExistFiles;
inline qint32& CntExcFiles = Counts.CntExcFiles;
inline qint32& CntSrcFolders = Counts.CntSrcFolders;
inline qint32& CntExcFolders = Counts.CntExcFolders;
inline qint32& CntFailedFiles = Counts.CntFailedFiles;
inline qint32& CntWarnFiles = Counts.CntWarnFiles;
inline qint32& CntSyncDelFiles = Counts.CntSyncDelFiles;
inline qint32& CntSyncDelFolders = Counts.CntSyncDelFolders;
inline qint32& CntRecycledFiles = Counts.CntRecycledFiles;
inline qint32& CntRecycledFolders = Counts.CntRecycledFolders;
inline qint64& CopiedBytes = Counts.CopiedBytes;

void ResetRunCounters();

}  // namespace qv

#pragma once
// The statistics of one run: what the walk found and did, for the run log's summary and
// the job's record.
#include <QtGlobal>

namespace qv {

struct RunCounts {
  qint32 CntSrcFiles = 0;      // files examined (excluded ones included)
  qint32 CntCopiedFiles = 0;   // files copied
  qint32 CntExistFiles = 0;    // files skipped as unchanged
  qint32 CntExcFiles = 0;      // files skipped by an exclusion rule or the size limit
  qint32 CntSrcFolders = 0;    // folders entered, plus destination folders created
  qint32 CntExcFolders = 0;    // folders skipped by an exclusion rule
  qint32 CntFailedFiles = 0;   // failed copies, searches, folder creations, deletions
  qint32 CntWarnFiles = 0;     // copies whose times or attributes could not be set
  qint32 CntSyncDelFiles = 0;  // mirror deletions
  qint32 CntSyncDelFolders = 0;
  qint32 CntRecycledFiles = 0;  // mirror removals into the trash
  qint32 CntRecycledFolders = 0;
  qint32 CntLinkedFiles = 0;  // unchanged files linked from the previous run's folder
  qint64 CopiedBytes = 0;     // sum of the sizes of the copied files

  // Adds the counts of a part of the run.
  RunCounts& operator+=(const RunCounts& o) {
    CntSrcFiles += o.CntSrcFiles;
    CntCopiedFiles += o.CntCopiedFiles;
    CntExistFiles += o.CntExistFiles;
    CntExcFiles += o.CntExcFiles;
    CntSrcFolders += o.CntSrcFolders;
    CntExcFolders += o.CntExcFolders;
    CntFailedFiles += o.CntFailedFiles;
    CntWarnFiles += o.CntWarnFiles;
    CntSyncDelFiles += o.CntSyncDelFiles;
    CntSyncDelFolders += o.CntSyncDelFolders;
    CntRecycledFiles += o.CntRecycledFiles;
    CntRecycledFolders += o.CntRecycledFolders;
    CntLinkedFiles += o.CntLinkedFiles;
    CopiedBytes += o.CopiedBytes;
    return *this;
  }
};

}  // namespace qv

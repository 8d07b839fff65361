#include "engine/run_counters.h"

namespace qv {

qint32 CntSrcFiles = 0;
qint32 CntCopiedFiles = 0;
qint32 CntExistFiles = 0;
qint32 CntExcFiles = 0;
qint32 CntSrcFolders = 0;
qint32 CntExcFolders = 0;
qint32 CntFailedFiles = 0;
qint32 CntWarnFiles = 0;
qint32 CntSyncDelFiles = 0;
qint32 CntSyncDelFolders = 0;
qint32 CntRecycledFiles = 0;
qint32 CntRecycledFolders = 0;
qint64 CopiedBytes = 0;

void ResetRunCounters() {
  CntSrcFiles = CntCopiedFiles = CntExistFiles = CntExcFiles = 0;
  CntSrcFolders = CntExcFolders = CntFailedFiles = CntWarnFiles = 0;
  CntSyncDelFiles = CntSyncDelFolders = CntRecycledFiles = CntRecycledFolders = 0;
  CopiedBytes = 0;
}

}  // namespace qv

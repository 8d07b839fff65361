#pragma once
// The two checks of a job that change nothing, as the lines a user reads: the preview of a
// run and the verify of the latest backup. The command line prints them; the window shows
// them.
#include <QStringList>

namespace qv {

class CancelFlag;
struct BackupJob;
struct ExclusionRules;

struct JobCheckReport {
  QStringList lines;
  bool ok = true;  // preview: nothing that cannot be done; verify: the backup matches
};

// job as stored; its run paths are set here as a run starting now sets them.
JobCheckReport PreviewReport(BackupJob job, const ExclusionRules* rules,
                             const CancelFlag* cancel = nullptr);
JobCheckReport VerifyReport(const BackupJob& job, const ExclusionRules* rules,
                            const CancelFlag* cancel = nullptr);

}  // namespace qv

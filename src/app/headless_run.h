#pragma once
// The run of named jobs without a display: no window, no tray icon, no questions.
#include <QStringList>

#include "run/exit_status.h"

namespace qv {

struct BackupJob;
struct ProgramData;
struct RunCounts;

// Runs the jobs named by the arguments (as a job shortcut passes them) and returns the exit
// status. Needs a QCoreApplication.
int RunHeadless(const QStringList& arguments);

// Start-up as the window does it, without the window: the options runs follow, the exclusion
// rules, the file-type lists (a missing FileType.txt is put back, though no run uses them),
// the job table and the log index. Call only while holding the data folder's lock.
void LoadProgramData(ProgramData& data);

// The plain result line of one run: "「Job A」備份完成：已複製 12、未變更 3、失敗 0、排除 1".
QString JobResultLine(const BackupJob& job, const RunCounts& counts);

}  // namespace qv

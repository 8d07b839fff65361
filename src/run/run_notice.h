#pragma once
// What the desktop is told when a run ends: a run that failed or was interrupted always, a
// run that went well when the user asked for it.
#include <QString>
#include <vector>

namespace qv {

struct BackupJob;

struct RunNotice {
  bool failed = false;  // files failed, the run was interrupted, its source was missing or
                        // its log could not be written
  QString summary;      // the notification's title
  QString body;         // its text: why a run could not start or could not write its
                        // destination, and what the run did
  QString logPath;      // the run's log; empty when the run wrote none or not all of it
};

// The notice of the run that just ended for job. logBefore and logAfter are the run log's
// path before and after the run: a run that wrote a log has a log name of its own (two logs
// never share one), so the run wrote none when they are the same. logFailure: RunLog's
// FailureText after the run, a line of the notice's text of its own.
RunNotice NoticeOfRun(const BackupJob& job, const QString& logBefore, const QString& logAfter,
                      const QString& logFailure = QString());

// The line the window shows after runs started by hand: how they ended (an interrupted run
// first, then a failed one), the files copied, unchanged and failed, summed over the jobs,
// and elapsedText, the time the runs took (left out when empty). Empty without a job.
QString RunResultLine(const std::vector<const BackupJob*>& jobs, const QString& elapsedText);

}  // namespace qv

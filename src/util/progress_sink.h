#pragma once
// What a run shows while it works. The main window implements it with its progress panel,
// status bar and per-file progress bar; the headless run writes to the standard error
// stream; the default does nothing.
#include <QString>
#include <QtGlobal>

namespace qv {

// The run as a whole so far, after each file the run reports.
struct RunTotals {
  qint64 filesFound = 0;   // files the walk has listed so far: the total known so far
  qint64 filesDone = 0;    // files examined and told of, excluded ones included
  qint64 bytesCopied = 0;  // sum of the sizes of the files copied so far
};

class ProgressSink {
 public:
  enum class Strip { Source, Destination, FileName };

  virtual ~ProgressSink() = default;

  // The copier's progress report after every block. The copier does not read the result: it
  // tests the run's cancel request itself.
  virtual int FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred,
                               qint32 streamNumber, qint64 streamSize,
                               qint64 streamBytesTransferred, qint64 chunkSize);
  // The three text strips of the progress panel.
  virtual void ClearStrips() {}
  virtual void DrawStrip(Strip /*strip*/, const QString& /*text*/) {}
  // Status-bar panel 1 or 2.
  virtual void SetStatusText(int /*panel*/, const QString& /*text*/) {}
  // The per-file progress bar.
  virtual void ResetFileProgress() {}
  virtual void FileProgressToMaximum() {}
  virtual void ShowProgressPanel(bool /*visible*/) {}
  // The job list shows the jobs' current values again.
  virtual void RefreshJobList() {}
  // The run's totals so far, after every file that was told of.
  virtual void ShowRunTotals(const RunTotals& /*totals*/) {}
};

// The installed sink, or the silent one on a thread marked by SilenceProgressHere.
ProgressSink& Progress();
// Installs a sink (not owned); nullptr restores the silent default. Installed before the
// threads that report to it start.
void SetProgressSink(ProgressSink* sink);
// The calling thread reports nothing from now on (a run's workers, the thread of a preview):
// the sink hears from the run's own thread only, in the order of its walk.
void SilenceProgressHere();

}  // namespace qv

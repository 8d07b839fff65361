#pragma once
// What the main window shows while a run works: the copier's per-block report turned into
// the status-bar texts and the per-file progress bar, and the progress panel's strips.
#include <optional>

#include <QString>
#include <QtGlobal>

#include "util/progress_sink.h"

namespace qv::ui {

class FrmMain;

// One copier report as the window shows it.
struct CopyProgressView {
  std::optional<QString> percentText;  // status panel 2; nothing when the size is 0
  std::optional<int> barMaximum;       // set when a new file starts
  int barValue = 0;
  QString sizeText;                    // status panel 1
};

// total T, done D, chunk C (1 when not positive); currentMaximum is the bar's maximum
// before this report. Bar values are kept within the range of the bar.
CopyProgressView ComputeCopyProgress(qint64 total, qint64 done, qint64 chunk, int currentMaximum);

class MainProgressSink : public ProgressSink {
 public:
  explicit MainProgressSink(FrmMain* window) : window_(window) {}
  int FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred, qint32 streamNumber,
                       qint64 streamSize, qint64 streamBytesTransferred,
                       qint64 chunkSize) override;
  void ClearStrips() override;
  void DrawStrip(Strip strip, const QString& text) override;
  void SetStatusText(int panel, const QString& text) override;
  void ResetFileProgress() override;
  void FileProgressToMaximum() override;
  void ShowProgressPanel(bool visible) override;
  void RefreshJobList() override;

 private:
  FrmMain* window_;
};

}  // namespace qv::ui

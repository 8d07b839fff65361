#pragma once
// What the main window shows while a run works: the copier's per-block report turned into
// the status-bar texts and the per-file progress bar, and the progress panel's strips.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "util/progress_sink.h"

namespace qv::ui {

class FrmMain;

// One copier report as the window shows it.
struct CopyProgressView {
  std::optional<QString> percentText;  // status panel 2; nothing when the size is 0
  std::optional<int> barMaximum;       // set when a new file starts
  int barValue = 0;
  QString sizeText;  // status panel 1
};

// total T, done D, chunk C (1 when not positive); currentMaximum is the bar's maximum
// before this report. Bar values are kept within the range of the bar.
CopyProgressView ComputeCopyProgress(qint64 total, qint64 done, qint64 chunk, int currentMaximum);

// Reports arrive for every block and every file, far more often than a screen can show
// them; the texts and the bar are kept here and handed to the widgets at most once a frame
// (and whenever the panel is shown or hidden), so painting never slows the run.
class MainProgressSink : public ProgressSink {
 public:
  explicit MainProgressSink(FrmMain* window) : window_(window) {}
  // Hands every pending text and bar value to the widgets now.
  void Flush();
  int FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred, qint32 streamNumber,
                       qint64 streamSize, qint64 streamBytesTransferred, qint64 chunkSize) override;
  void ClearStrips() override;
  void DrawStrip(Strip strip, const QString& text) override;
  void SetStatusText(int panel, const QString& text) override;
  void ResetFileProgress() override;
  void FileProgressToMaximum() override;
  void ShowProgressPanel(bool visible) override;
  void RefreshJobList() override;

  static constexpr int kFrameMs = 40;

 private:
  void Changed();
  int BarMaximum() const;

  FrmMain* window_;
  std::optional<QString> strips_[3];
  std::optional<QString> status_[2];
  std::optional<int> barMaximum_;
  std::optional<int> barValue_;
  QElapsedTimer sinceFlush_;
};

}  // namespace qv::ui

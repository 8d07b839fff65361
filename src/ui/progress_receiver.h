#pragma once
// What the main window shows while a run works: the copier's per-block report turned into
// the status-bar texts and the per-file progress bar, and the progress panel's strips.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <mutex>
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

// The run as a whole as the progress panel shows it: the files done of those known so far,
// the bytes copied (bytesDone: the totals' and the file being copied's), the rate and the
// time left when they can be told (-1 when not).
QString RunTotalsText(const RunTotals& totals, qint64 bytesDone, qint64 rate, qint64 timeLeft);

// Reports arrive for every block and every file, far more often than a screen can show
// them; the texts and the bar are kept here and handed to the widgets at most once a frame
// (and whenever the panel is shown or hidden), so painting never slows the run. Reports come
// from the run's thread: what they change is kept under a lock, and the widgets are reached
// on the window's thread only, through calls posted to it in the order of the reports.
class MainProgressSink : public ProgressSink {
 public:
  explicit MainProgressSink(FrmMain* window) : window_(window) {}
  // Hands every pending text and bar value to the widgets now. On the window's thread.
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
  void ShowRunTotals(const RunTotals& totals) override;

  // A job's run starts: its name for the tray icon's tooltip, and the start of its rate (the
  // walk's start moves it on when the panel is shown).
  void SetJobName(const QString& name);
  // The run's figures as the panel's line shows them now.
  QString TotalsText() const;

  static constexpr int kFrameMs = 40;
  // The run's figures change with every file: shown at most this often (tick counts).
  static constexpr quint64 kTotalsMs = 250;

 private:
  // After a change (the lock held): a hand-over to the widgets is posted once a frame, or at
  // once when now.
  void Changed(bool now = false);
  int BarMaximum() const;
  // Takes the figures for the widgets when kTotalsMs have passed since they last were.
  void TotalsChanged();
  void ClearTotals();
  QString TotalsTextLocked() const;
  // The tray icon's tooltip's first line during the run; the panel's line follows it.
  QString TrayHead() const;

  FrmMain* window_;
  mutable std::mutex mutex_;  // guards what follows
  bool flushPosted_ = false;
  int shownMaximum_ = 100;      // the bar's maximum as the widget has it
  bool totalsOnPanel_ = false;  // the panel's line shows figures
  std::optional<QString> strips_[3];
  std::optional<QString> status_[2];
  std::optional<int> barMaximum_;
  std::optional<int> barValue_;
  QElapsedTimer sinceFlush_;
  QString job_;
  RunTotals totals_;
  qint64 fileSize_ = 0;   // the file being copied
  qint64 fileDone_ = 0;   // its bytes copied, not yet in totals_
  bool running_ = false;  // figures were taken since the job started
  quint64 runStart_ = 0;  // tick counts
  quint64 totalsShown_ = 0;
  std::optional<QString> totalsText_;   // pending for the panel's line and the tray's tooltip
  std::optional<QString> trayIdleTip_;  // the tooltip before the run's figures replaced it
};

}  // namespace qv::ui

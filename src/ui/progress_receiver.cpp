/*
 * Carries the progress of a run from the thread that does the work to the widgets of the main
 * window. Each report stores the newest value of its figure under one mutex, replacing a value not
 * yet shown. Changed then queues at most one Flush on the window's thread, and Flush takes out
 * what is pending in one go and sets the widgets from it. The run's totals pass through a second
 * time limit of their own before they join the pending values, and they feed the tray icon's tip
 * as well as the window.
 */
#include "ui/progress_receiver.h"

#include <QLabel>
#include <QProgressBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <cmath>
#include <limits>
#include <utility>

#include "ui/controls/text_strip.h"
#include "ui/main_window.h"
#include "ui/window_calls.h"
#include "util/clock.h"
#include "util/elapsed_text.h"
#include "util/locale_text.h"
#include "util/run_control.h"
#include "util/run_estimate.h"
#include "util/size_text.h"

namespace qv::ui {
namespace {

// The negated test also sends NaN to 0, and the upper bound is checked before rounding because a
// larger double does not fit the cast.
int ClampToInt(double v) {
  if (!(v > 0)) return 0;
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(std::llround(v));
}

}  // namespace

// The bar counts in chunks. Its maximum is worked out while nothing is done yet, and later reports
// pass it back in as currentMaximum: total 1000 with chunk 300 gives 4.33, so 4, and 600 done then
// gives 2. An empty file gets no percentage and a full bar, 1 of 1.
CopyProgressView ComputeCopyProgress(qint64 total, qint64 done, qint64 chunk, int currentMaximum) {
  CopyProgressView view;
  const double c = chunk > 0 ? static_cast<double>(chunk) : 1.0;
  if (total != 0) {
    // Whole percent, computed without overflow for any 64-bit size.
    const qint64 percent = static_cast<qint64>(
        std::floor(static_cast<long double>(done) * 100.0L / static_cast<long double>(total)));
    view.percentText = QString::number(percent) + QStringLiteral(" %");
  }
  int maximum = currentMaximum;
  if (done <= 0) {
    maximum = ClampToInt(static_cast<double>(total) / c + 1.0);
    view.barMaximum = maximum;
  }
  // Rounding alone would leave the finished file of 1000 at 3 of 4, so the end takes the maximum
  // outright.
  view.barValue =
      done >= total ? maximum : std::min(maximum, ClampToInt(static_cast<double>(done) / c));
  view.sizeText =
      QStringLiteral(" [ ") + FormatFileSize(static_cast<quint64>(std::max<qint64>(done, 0)), 2) +
      QStringLiteral(" / ") + FormatFileSize(static_cast<quint64>(std::max<qint64>(total, 0)), 2) +
      QStringLiteral(" ]");
  return view;
}

// A negative rate or timeLeft leaves its part out of the text; 0 is still shown.
QString RunTotalsText(const RunTotals& totals, qint64 bytesDone, qint64 rate, qint64 timeLeft) {
  QString text = QStringLiteral("檔案 %1／%2（目前已知）　%3")
                     .arg(GroupedInteger(totals.filesDone), GroupedInteger(totals.filesFound),
                          FormatFileSize(static_cast<quint64>(qMax<qint64>(0, bytesDone)), 1));
  if (rate >= 0) text += QStringLiteral("　每秒 ") + FormatFileSize(static_cast<quint64>(rate), 1);
  if (timeLeft >= 0) text += QStringLiteral("　剩餘約 ") + TimeLeftText(timeLeft);
  return text;
}

// Call with mutex_ held. Within kFrameMs of the last flush nothing is posted: the value stays
// pending until a later report or a direct Flush, unless now skips that wait.
void MainProgressSink::Changed(bool now) {
  if (flushPosted_) return;
  if (!now && sinceFlush_.isValid() && sinceFlush_.elapsed() < kFrameMs) return;
  flushPosted_ = true;
  QMetaObject::invokeMethod(
      window_, [this] { Flush(); }, Qt::QueuedConnection);
}

void MainProgressSink::Flush() {
  std::optional<QString> strips[3];
  std::optional<QString> status[2];
  std::optional<int> barMaximum;
  std::optional<int> barValue;
  std::optional<QString> totalsText;
  QString trayHead;
  {
    const std::lock_guard lock(mutex_);
    for (int i = 0; i < 3; ++i) strips[i] = std::exchange(strips_[i], std::nullopt);
    for (int i = 0; i < 2; ++i) status[i] = std::exchange(status_[i], std::nullopt);
    barMaximum = std::exchange(barMaximum_, std::nullopt);
    barValue = std::exchange(barValue_, std::nullopt);
    totalsText = std::exchange(totalsText_, std::nullopt);
    if (barMaximum) shownMaximum_ = *barMaximum;
    if (totalsText) totalsOnPanel_ = !totalsText->isEmpty();
    trayHead = TrayHead();
    // Cleared under the lock that took the values, so a report coming after this block can post a
    // flush of its own.
    flushPosted_ = false;
    sinceFlush_.start();
  }
  // The lock is released by here, so the run can go on reporting while the widgets change.
  TextStrip* stripWidgets[3] = {window_->PicSrc, window_->PicDest, window_->PicBackup};
  for (int i = 0; i < 3; ++i)
    if (strips[i]) stripWidgets[i]->SetText(*strips[i]);
  QLabel* panels[2] = {window_->StatusPanel1, window_->StatusPanel2};
  for (int i = 0; i < 2; ++i)
    if (status[i]) panels[i]->setText(*status[i]);
  // The maximum goes first: QProgressBar ignores a value outside its range, so 6 would be lost
  // under an old maximum of 4.
  if (barMaximum) window_->ptbFile->setMaximum(*barMaximum);
  if (barValue) window_->ptbFile->setValue(*barValue);
  if (totalsText) {
    const QString& text = *totalsText;
    window_->lblRunTotals->setText(text);
    QSystemTrayIcon* tray = window_->cTIcon;
    if (tray && text.isEmpty() && trayIdleTip_) {
      tray->setToolTip(*std::exchange(trayIdleTip_, std::nullopt));
    } else if (tray && !text.isEmpty()) {
      // Saved once per run; a later update would save the run's own tip, and the idle one could
      // not come back.
      if (!trayIdleTip_) trayIdleTip_ = tray->toolTip();
      tray->setToolTip(trayHead + QLatin1Char('\n') + text);
    }
  }
}

// Call with mutex_ held. A maximum still pending wins over the one last flushed, and the run's
// thread never has to read the widget.
int MainProgressSink::BarMaximum() const { return barMaximum_ ? *barMaximum_ : shownMaximum_; }

int MainProgressSink::FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred, qint32,
                                       qint64, qint64, qint64 chunkSize) {
  const std::lock_guard lock(mutex_);
  const CopyProgressView view =
      ComputeCopyProgress(totalFileSize, totalBytesTransferred, chunkSize, BarMaximum());
  fileSize_ = qMax<qint64>(0, totalFileSize);
  fileDone_ = qMax<qint64>(0, totalBytesTransferred);
  // Bytes of a copy do not bring up the totals before ShowRunTotals has started them.
  if (running_) TotalsChanged();
  if (view.percentText) status_[1] = *view.percentText;
  if (view.barMaximum) barMaximum_ = *view.barMaximum;
  barValue_ = view.barValue;
  status_[0] = view.sizeText;
  Changed();
  return 0;
}

void MainProgressSink::ClearStrips() {
  const std::lock_guard lock(mutex_);
  // An empty string is a pending change that blanks the strip, whereas nullopt would leave the old
  // text.
  for (auto& strip : strips_) strip = QString();
  Changed();
}

void MainProgressSink::DrawStrip(Strip strip, const QString& text) {
  const std::lock_guard lock(mutex_);
  strips_[static_cast<int>(strip)] = text;
  Changed();
}

void MainProgressSink::SetStatusText(int panel, const QString& text) {
  if (panel < 1 || panel > 2) return;
  const std::lock_guard lock(mutex_);
  status_[panel - 1] = text;
  Changed();
}

void MainProgressSink::ResetFileProgress() {
  const std::lock_guard lock(mutex_);
  barValue_ = 0;
  Changed();
}

void MainProgressSink::FileProgressToMaximum() {
  const std::lock_guard lock(mutex_);
  barValue_ = BarMaximum();
  Changed();
}

void MainProgressSink::ShowProgressPanel(bool visible) {
  {
    const std::lock_guard lock(mutex_);
    // A job's run hides the panel before it starts and once it ends: the figures go with it.
    if (!visible) ClearTotals();
    // The walk starts: the rate counts from here.
    if (visible && !running_) runStart_ = TickCountNow();
  }
  // What is pending shows first, in the order of the reports.
  const auto show = [this, visible] {
    // Flush takes mutex_ itself, so the lock above must be gone before this runs.
    Flush();
    window_->ShowProgressPanel(visible);
  };
  if (QThread::currentThread() == window_->thread())
    show();
  else
    QMetaObject::invokeMethod(window_, show, Qt::QueuedConnection);
}

void MainProgressSink::SetJobName(const QString& name) {
  {
    const std::lock_guard lock(mutex_);
    ClearTotals();
    job_ = name;
    runStart_ = TickCountNow();
  }
  // On another thread the flush queued through ClearTotals does this instead.
  if (QThread::currentThread() == window_->thread()) Flush();
}

// Clearing the file's figures avoids counting it twice: 500 copied plus 300 under way shows 800,
// and once bytesCopied is 800 the 300 must go.
void MainProgressSink::ShowRunTotals(const RunTotals& totals) {
  const std::lock_guard lock(mutex_);
  totals_ = totals;
  fileSize_ = fileDone_ = 0;  // the file told of is in the bytes copied now
  TotalsChanged();
}

// Call with mutex_ held. The first call after ClearTotals shows at once; later ones within
// kTotalsMs are skipped, but their figures are already stored for the next text.
void MainProgressSink::TotalsChanged() {
  if (running_ && ElapsedTicks(totalsShown_) < kTotalsMs) return;
  running_ = true;
  totalsShown_ = TickCountNow();
  totalsText_ = TotalsTextLocked();
  Changed();
}

void MainProgressSink::ClearTotals() {
  totals_ = {};
  fileSize_ = fileDone_ = 0;
  // The empty text makes Flush blank the label and put the idle tip back.
  if (running_ || totalsOnPanel_) totalsText_ = QString();
  running_ = false;
  Changed(true);
}

QString MainProgressSink::TotalsText() const {
  const std::lock_guard lock(mutex_);
  return TotalsTextLocked();
}

QString MainProgressSink::TotalsTextLocked() const {
  // The file under way is one of those known, even before the walk's count takes it in.
  RunTotals totals = totals_;
  // With 5 files done and 5 found, a sixth partly copied shows as 5 of 6.
  if (fileDone_ < fileSize_) totals.filesFound = qMax(totals.filesFound, totals.filesDone + 1);
  const RunEstimate estimate = EstimateRun(totals, fileSize_, fileDone_, ElapsedTicks(runStart_));
  return RunTotalsText(totals, totals.bytesCopied + fileDone_, estimate.rate, estimate.timeLeft);
}

QString MainProgressSink::TrayHead() const {
  return job_.isEmpty() ? QStringLiteral("備份中") : QStringLiteral("「%1」備份中").arg(job_);
}

// Must not be called with mutex_ held: Flush needs it on the window's thread while this one waits.
void MainProgressSink::RefreshJobList() {
  // The run waits while the window reads the job table.
  CallOnWindow(window_, [this] {
    Flush();
    window_->RedrawJobList();
  });
}

}  // namespace qv::ui

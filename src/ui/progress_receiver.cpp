#include "ui/progress_receiver.h"

#include <cmath>
#include <limits>

#include <QLabel>
#include <QProgressBar>

#include "ui/controls/text_strip.h"
#include "ui/frm_main.h"
#include "util/pump.h"
#include "util/run_flags.h"
#include "util/size_text.h"

namespace qv::ui {
namespace {

int ClampToInt(double v) {
  if (!(v > 0)) return 0;
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(std::llround(v));
}

}  // namespace

CopyProgressView ComputeCopyProgress(qint64 total, qint64 done, qint64 chunk,
                                     int currentMaximum) {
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
  view.barValue = done >= total ? maximum
                                : std::min(maximum, ClampToInt(static_cast<double>(done) / c));
  view.sizeText = QStringLiteral(" [ ") + FormatFileSize(static_cast<quint64>(std::max<qint64>(done, 0)), 2) +
                  QStringLiteral(" / ") +
                  FormatFileSize(static_cast<quint64>(std::max<qint64>(total, 0)), 2) +
                  QStringLiteral(" ]");
  return view;
}

int MainProgressSink::FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred,
                                       qint32, qint64, qint64, qint64 chunkSize) {
  const CopyProgressView view = ComputeCopyProgress(totalFileSize, totalBytesTransferred,
                                                    chunkSize, window_->ptbFile->maximum());
  if (view.percentText) window_->StatusPanel2->setText(*view.percentText);
  if (view.barMaximum) window_->ptbFile->setMaximum(*view.barMaximum);
  window_->ptbFile->setValue(view.barValue);
  window_->StatusPanel1->setText(view.sizeText);
  PumpMessages();
  return CancelBackup ? 1 : 0;
}

void MainProgressSink::ClearStrips() {
  window_->PicSrc->SetText(QString());
  window_->PicDest->SetText(QString());
  window_->PicBackup->SetText(QString());
}

void MainProgressSink::DrawStrip(Strip strip, const QString& text) {
  switch (strip) {
    case Strip::Source: window_->PicSrc->SetText(text); break;
    case Strip::Destination: window_->PicDest->SetText(text); break;
    case Strip::FileName: window_->PicBackup->SetText(text); break;
  }
}

void MainProgressSink::SetStatusText(int panel, const QString& text) {
  if (panel == 1) window_->StatusPanel1->setText(text);
  if (panel == 2) window_->StatusPanel2->setText(text);
}

void MainProgressSink::ResetFileProgress() { window_->ptbFile->setValue(0); }

void MainProgressSink::FileProgressToMaximum() {
  window_->ptbFile->setValue(window_->ptbFile->maximum());
}

void MainProgressSink::ShowProgressPanel(bool visible) { window_->ShowProgressPanel(visible); }

void MainProgressSink::RefreshJobList() { window_->RedrawJobList(); }

}  // namespace qv::ui

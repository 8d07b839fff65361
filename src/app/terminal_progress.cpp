#include "app/terminal_progress.h"

#include <QList>
#include <QStringList>
#include <cstdio>

#include "platform/terminal.h"
#include "util/clock.h"
#include "util/elapsed_text.h"
#include "util/locale_text.h"
#include "util/run_estimate.h"
#include "util/size_text.h"

namespace qv {
namespace {

// Redraw at most this often: a run may report thousands of files a second.
constexpr quint64 kRedrawMs = 100;

// Measures whole code points, so U+1F600 counts once as 2 cells and not as two surrogates.
int CellWidth(char32_t c) {
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) ||
      (c >= 0x20000 && c <= 0x3FFFD))
    return 2;
  if (c < 0x20 || c == 0x7F) return 0;
  return 1;
}

int Columns(const QString& text) {
  int width = 0;
  for (uint c : text.toUcs4()) width += CellWidth(c);
  return width;
}

// The least room worth giving the file's path.
constexpr int kLeastPathColumns = 8;

}  // namespace

QString FitToColumns(const QString& text, int columns) {
  const QList<uint> codes = text.toUcs4();
  if (Columns(text) <= columns) return text;
  if (columns <= 1) return QString();
  // Keep the tail (the file name is at the end of a path).
  int budget = columns - 1;
  qsizetype start = codes.size();
  while (start > 0 && CellWidth(codes[start - 1]) <= budget) {
    budget -= CellWidth(codes[start - 1]);
    --start;
  }
  QString out = QStringLiteral("…");
  for (qsizetype i = start; i < codes.size(); ++i) {
    const char32_t c = codes[i];
    out += QString::fromUcs4(&c, 1);
  }
  return out;
}

TerminalProgress::TerminalProgress(int columns, std::FILE* out, bool inPlace)
    : columns_(columns), out_(out), inPlace_(inPlace) {
  jobStart_ = lastWrite_ = TickCountNow();
}

void TerminalProgress::Write(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
  std::fflush(out_);
}

int TerminalProgress::FileCopyProgress(qint64 total, qint64 done, qint32, qint64, qint64, qint64) {
  percent_ = total > 0 ? static_cast<int>(qBound(qint64(0), done * 100 / total, qint64(100))) : 100;
  fileSize_ = qMax<qint64>(0, total);
  fileDone_ = qMax<qint64>(0, done);
  Update(false);
  return 0;
}

void TerminalProgress::DrawStrip(Strip strip, const QString& text) {
  if (strip == Strip::Source) {
    folderStrip_ = text;
  } else if (strip == Strip::FileName) {
    fileFolderStrip_ = folderStrip_;
    fileStrip_ = text;
    percent_ = 0;
    fileSize_ = fileDone_ = 0;
    Update(false);
  }
}

void TerminalProgress::ShowProgressPanel(bool visible) {
  if (!visible) ClearLine();
}

void TerminalProgress::ShowRunTotals(const RunTotals& totals) {
  totals_ = totals;
  fileSize_ = fileDone_ = 0;  // the file told of is in the bytes copied now
  Update(false);
}

void TerminalProgress::SetJobName(const QString& name) {
  job_ = name;
  folderStrip_.clear();
  fileFolderStrip_.clear();
  fileStrip_.clear();
  totals_ = {};
  fileSize_ = fileDone_ = 0;
  percent_ = 0;
  jobStart_ = lastWrite_ = TickCountNow();
  if (inPlace_) Update(true);
}

qint64 TerminalProgress::Rate() const {
  return EstimateRun(totals_, fileSize_, fileDone_, ElapsedTicks(jobStart_)).rate;
}

qint64 TerminalProgress::TimeLeft() const {
  return EstimateRun(totals_, fileSize_, fileDone_, ElapsedTicks(jobStart_)).timeLeft;
}

QString TerminalProgress::FileText() const {
  // The strips carry a label ("來源目錄：", "檔案名稱：") before the value.
  const auto value = [](const QString& text) {
    const qsizetype colon = text.indexOf(QChar(0xFF1A));
    return colon >= 0 ? text.mid(colon + 1) : text;
  };
  if (fileStrip_.isEmpty()) return {};
  QString folder = value(fileFolderStrip_);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + value(fileStrip_);
}

QString TerminalProgress::LineText() const {
  QString flat = FileText();
  for (QChar& c : flat)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  QStringList parts{QStringLiteral("「%1」").arg(job_)};
  parts << QStringLiteral("檔案 %1/%2")
               .arg(GroupedInteger(totals_.filesDone), GroupedInteger(totals_.filesFound));
  parts << FormatFileSize(static_cast<quint64>(BytesDone()), 1);
  if (const qint64 rate = Rate(); rate >= 0)
    parts << FormatFileSize(static_cast<quint64>(rate), 1) + QStringLiteral("/秒");
  if (const qint64 left = TimeLeft(); left >= 0)
    parts << QStringLiteral("剩餘約 ") + TimeLeftText(left);
  if (!flat.isEmpty()) parts << QStringLiteral("%1%").arg(percent_, 3);
  const QString head = parts.join(QLatin1Char(' '));
  const QString file = flat.isEmpty() ? QStringLiteral("準備中……") : flat;
  // The path gives way first, from its front: the job and the totals stay whole while the
  // path keeps some room; on a narrower terminal the line keeps its end, the file's name.
  const int columns = (columns_ > 0 ? columns_ : TerminalColumns()) - 1;
  const int room = columns - Columns(head) - 1;
  if (room < kLeastPathColumns) return FitToColumns(head + QLatin1Char(' ') + file, columns);
  return head + QLatin1Char(' ') + FitToColumns(file, room);
}

QString TerminalProgress::ReportText() const {
  QString text =
      QStringLiteral("「%1」進度：已處理 %2 個檔案（目前已知 %3 個），已複製 %4")
          .arg(job_, GroupedInteger(totals_.filesDone), GroupedInteger(totals_.filesFound),
               FormatFileSize(static_cast<quint64>(BytesDone()), 1));
  if (const qint64 rate = Rate(); rate >= 0)
    text += QStringLiteral("，每秒 ") + FormatFileSize(static_cast<quint64>(rate), 1);
  return text;
}

void TerminalProgress::Update(bool force) {
  if (!inPlace_) {
    // A line a second at most, and none before the job's first second.
    if (ElapsedTicks(lastWrite_) < 1000) return;
    lastWrite_ = TickCountNow();
    Write(ReportText() + QLatin1Char('\n'));
    return;
  }
  // Redraw at most this often: a run may report thousands of files a second.
  if (!force && shown_ && ElapsedTicks(lastWrite_) < kRedrawMs) return;
  lastWrite_ = TickCountNow();
  Write(QStringLiteral("\r\x1b[K") + LineText());
  shown_ = true;
}

void TerminalProgress::ClearLine() {
  if (!shown_) return;
  Write(QStringLiteral("\r\x1b[K"));
  shown_ = false;
}

}  // namespace qv

/*
 * Turns the progress callbacks of a copy run into a single terminal line that is erased and
 * rewritten in place. The callbacks store job, folder, file, count and percent, and Draw, which
 * limits the rate, writes what LineText builds from them. A Source strip has to come before the
 * FileName strips it belongs to, because the path shown is joined from both.
 */
#include "app/terminal_progress.h"

#include <QList>
#include <cstdio>

#include "platform/terminal.h"
#include "util/run_control.h"

namespace qv {
namespace {

// Redraw at most this often: a run may report thousands of files a second.
constexpr qint64 kRedrawMs = 100;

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

}  // namespace

// "abcdef" in 4 columns leaves a budget of 3 beside the "…" and gives "…def". A wide character
// that no longer fits ends the walk, so the result can be one cell short.
QString FitToColumns(const QString& text, int columns) {
  const QList<uint> codes = text.toUcs4();
  int width = 0;
  for (uint c : codes) width += CellWidth(c);
  if (width <= columns) return text;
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

TerminalProgress::TerminalProgress(int columns, std::FILE* out) : columns_(columns), out_(out) {
  sinceDraw_.start();
}

void TerminalProgress::Write(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_);
  std::fflush(out_);
}

int TerminalProgress::FileCopyProgress(qint64 total, qint64 done, qint32, qint64, qint64, qint64) {
  // A total of 0 counts as complete; 50 of 200 bytes gives 25.
  percent_ = total > 0 ? static_cast<int>(qBound(qint64(0), done * 100 / total, qint64(100))) : 100;
  Draw(false);
  return 0;
}

void TerminalProgress::DrawStrip(Strip strip, const QString& text) {
  // The strips carry a label ("來源目錄：", "檔案名稱：") before the value.
  const qsizetype colon = text.indexOf(QChar(0xFF1A));
  const QString value = colon >= 0 ? text.mid(colon + 1) : text;
  if (strip == Strip::Source) {
    folder_ = value;
    // The slash lets folder and name be joined directly; an empty folder stays empty, so a bare
    // name does not turn into an absolute path.
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
  } else if (strip == Strip::FileName) {
    file_ = folder_ + value;
    ++files_;
    // Otherwise the previous file's percent would stand beside the new name.
    percent_ = 0;
    Draw(false);
  }
}

void TerminalProgress::ShowProgressPanel(bool visible) {
  if (!visible) ClearLine();
}

void TerminalProgress::SetJobName(const QString& name) {
  job_ = name;
  folder_.clear();
  file_.clear();
  files_ = 0;
  percent_ = 0;
  Draw(true);
}

QString TerminalProgress::LineText() const {
  QString flat = file_;
  // A control character in a file name could move the cursor or start an escape sequence.
  for (QChar& c : flat)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('?');
  const QString percent = QStringLiteral("%1").arg(percent_, 3);
  // The four texts are filled in by one call, so a "%2" inside a job name is not taken for a place
  // marker.
  const QString line = QStringLiteral("「%1」第 %2 個檔案 %3% %4")
                           .arg(job_, QString::number(files_), percent,
                                flat.isEmpty() ? QStringLiteral("準備中……") : flat);
  const int columns = columns_ > 0 ? columns_ : TerminalColumns();
  // One column stays free: a line that wrapped could no longer be erased from its start by "\r".
  return FitToColumns(line, columns - 1);
}

void TerminalProgress::Draw(bool force) {
  // A skipped redraw loses no state, since the next one reads the fields afresh. After ClearLine
  // the first draw is not held back.
  if (!force && shown_ && sinceDraw_.elapsed() < kRedrawMs) return;
  sinceDraw_.restart();
  Write(QStringLiteral("\r\x1b[K") + LineText());
  shown_ = true;
}

void TerminalProgress::ClearLine() {
  if (!shown_) return;
  Write(QStringLiteral("\r\x1b[K"));
  shown_ = false;
}

}  // namespace qv

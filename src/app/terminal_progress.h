#pragma once
// Progress of a headless run on the standard error stream. On a terminal: one line, rewritten
// in place, with the job, the files done of those known so far, the bytes copied, the rate,
// the time left and the file being copied. Elsewhere (a file, a pipe, the journal): a line of
// its own at most once a second with the files and bytes done and the rate. Times come from
// the tick count, which follows the program's clock.
#include <QString>
#include <cstdio>

#include "util/progress_sink.h"
#include "util/run_estimate.h"  // TimeLeftText

namespace qv {

class TerminalProgress : public ProgressSink {
 public:
  // columns: the terminal's width; 0 asks the terminal of the standard error stream.
  // inPlace: the terminal's single line; false: a line of its own at most once a second.
  explicit TerminalProgress(int columns = 0, std::FILE* out = stderr, bool inPlace = true);

  int FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred, qint32 streamNumber,
                       qint64 streamSize, qint64 streamBytesTransferred, qint64 chunkSize) override;
  void DrawStrip(Strip strip, const QString& text) override;
  void ShowProgressPanel(bool visible) override;
  void ShowRunTotals(const RunTotals& totals) override;

  void SetJobName(const QString& name);
  // Removes the progress line so that other output starts on a clean line.
  void ClearLine();

  // The terminal's line as it would be shown (without control characters), cut to the width.
  QString LineText() const;
  // The line written without a terminal.
  QString ReportText() const;

 private:
  void Update(bool force);
  void Write(const QString& text);
  qint64 BytesDone() const { return totals_.bytesCopied + fileDone_; }
  // Bytes a second since the job started; -1 before a second has passed.
  qint64 Rate() const;
  // Milliseconds left for the files known so far: the file being copied at the byte rate, the
  // others at the pace of the files done; -1 when it cannot be told yet.
  qint64 TimeLeft() const;

  int columns_;
  std::FILE* out_;
  bool inPlace_;
  QString job_;
  // The strips of the file being copied as drawn (label and value), joined only when shown:
  // a run draws them for every file.
  QString folderStrip_;
  QString fileFolderStrip_;  // the folder's strip when the file's was drawn
  QString fileStrip_;
  // The file's path from the strips.
  QString FileText() const;
  RunTotals totals_;
  qint64 fileSize_ = 0;  // the file being copied
  qint64 fileDone_ = 0;  // its bytes copied, not yet in totals_
  int percent_ = 0;
  bool shown_ = false;
  quint64 jobStart_ = 0;  // tick counts
  quint64 lastWrite_ = 0;
};

// Cuts text to at most columns terminal cells (East Asian wide characters take two),
// keeping the end of it behind "…".
QString FitToColumns(const QString& text, int columns);

}  // namespace qv

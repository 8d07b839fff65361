#pragma once
// Progress of a headless run on a terminal: one line on the standard error stream,
// rewritten in place, with the job, the number of files so far, the percent of the
// current file and its path.
#include <QElapsedTimer>
#include <QString>
#include <cstdio>

#include "util/progress_sink.h"

namespace qv {

class TerminalProgress : public ProgressSink {
 public:
  // columns: the terminal's width; 0 asks the terminal of the standard error stream.
  explicit TerminalProgress(int columns = 0, std::FILE* out = stderr);

  int FileCopyProgress(qint64 totalFileSize, qint64 totalBytesTransferred, qint32 streamNumber,
                       qint64 streamSize, qint64 streamBytesTransferred, qint64 chunkSize) override;
  void DrawStrip(Strip strip, const QString& text) override;
  void ShowProgressPanel(bool visible) override;

  void SetJobName(const QString& name);
  // Removes the progress line so that other output starts on a clean line.
  void ClearLine();

  // The line as it would be shown (without control characters), cut to the width.
  QString LineText() const;

 private:
  void Draw(bool force);

  void Write(const QString& text);

  int columns_;
  std::FILE* out_;
  QString job_;
  QString folder_;  // of the file being copied
  QString file_;
  qint64 files_ = 0;  // files of the job so far
  int percent_ = 0;
  bool shown_ = false;
  QElapsedTimer sinceDraw_;
};

// Cuts text to at most columns terminal cells (East Asian wide characters take two),
// keeping the end of it behind "…".
QString FitToColumns(const QString& text, int columns);

}  // namespace qv

#pragma once
// The run log: one UTF-16LE text file per run in the Log folder of the data folder, with
// start and end banners, one line per decision and the summary block.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "util/sys_error.h"

namespace qv {

struct BackupJob;
class LogList;
struct RunCounts;

// The program's run log: the log of the run under way, opened by the run and closed at its
// end. Once a log could not be made or written, no further log is started for as long as
// the object lives (the program keeps one).
class RunLog {
 public:
  RunLog() = default;
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Opens a new run log when none is open (file named after the current time; two logs
  // started within the same second get distinct names).
  void Open();
  // Appends text + CR LF; opens the log first when needed; does nothing once a log failed.
  void Write(const QString& text);
  // The bytes Write would append for text, made on any thread.
  static QByteArray Encode(const QString& text);
  // As Encode, into out (its buffer kept when no one else holds it).
  static void EncodeInto(QByteArray& out, const QString& text);
  // As Write(head + text) for the bytes Encode made of text.
  void WriteEncoded(const QString& head, const QByteArray& encoded);
  // Writes the end banner and closes the log; nothing when none is open.
  void Close();
  // Full path of the current (or last) run log.
  const QString& FilePath() const { return path_; }
  bool IsOpen() const { return open_; }
  bool Failed() const { return failed_; }
  // Once the log failed: "無法寫入執行日誌 (<the system's error text>): <the log's path>";
  // empty while it is fine.
  QString FailureText() const;

 private:
  bool open_ = false;
  bool failed_ = false;
  SysError error_;  // the error of the failure
  int fd_ = -1;
  QString path_;
  // The last head WriteEncoded wrote and its bytes: a run's lines share the time of a second.
  QString lastHead_;
  QByteArray lastHeadBytes_;
  QByteArray buffer_;
};

// The two dates of a run's summary in the long form (LongDateText of the job's RunStart and
// NextRun); empty for a date that could not be read.
struct SummaryDates {
  QString runStart;
  QString nextRun;
};

// The closing part of a copy run's log, and its row in the log list.
void WriteRunSummary(RunLog& log, LogList& list, const BackupJob& job, const RunCounts& counts,
                     const QString& elapsedText, const SummaryDates& dates);
// The closing part of a backup or restore log: an empty line, the rule, the source and
// destination lines, the label/value rows as one block (every "&" doubled), the rule, an
// empty line. The destination is the job's, with date tags expanded.
void WriteSummarySection(RunLog& log, const BackupJob& job, const QString (*rows)[2], size_t count);

// The date text of the summary block ("2007 年 11 月 23 日 下午 13 時 5 分 8 秒 星期五");
// nothing when the text is no date.
std::optional<QString> LongDateText(const QString& dateText);
// The date text of the banners ("2007 年 11 月 23 日 - 下午 01 時 39 分 58 秒").
QString BannerDateText(const QDateTime& time);
// The start of every decision line: the current time in the general date-time form.
QString LogNow();

}  // namespace qv

#include "logs/run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QStringEncoder>
#include <cerrno>
#include <iterator>

#include "logs/log_index.h"
#include "model/backup_job.h"
#include "model/run_counts.h"
#include "paths/date_tags.h"
#include "platform/data_folder.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/clock.h"
#include "util/error_text.h"
#include "util/locale_text.h"
#include "util/name_codec.h"
#include "util/size_text.h"

namespace qv {
namespace {

// The run log is written in large chunks: a run writes one line per file.
constexpr qsizetype kFlushSize = 256 * 1024;
// Attempts at a free name when several logs start within the same second.
constexpr int kMaxNameAttempts = 1000;

// Writes the buffer to the file; a write error marks the log failed and is kept in error.
void Flush(int fd, QByteArray& buffer, bool& failed, SysError& error) {
  if (!failed) {
    error = sys::WriteAll(fd, buffer.constData(), size_t(buffer.size()));
    failed = !error.ok();
  }
  buffer.resize(0);  // keeps the capacity for the next chunk
}

void AppendUtf16Le(QByteArray& out, const QString& text) {
  thread_local QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
  const qsizetype at = out.size();
  out.resize(at + encoder.requiredSpace(text.size()));
  char* end = encoder.appendToBuffer(out.data() + at, text);
  out.resize(end - out.data());
}

QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// "2007年11月23日13時39分58秒" (24-hour clock; Qt's formats use the C locale's digits).
QString FileNameStem(const QDateTime& t) {
  return t.toString(QStringLiteral("yyyy年MM月dd日HH時mm分ss秒"));
}

}  // namespace

// 12-hour clock with the designator.
QString BannerDateText(const QDateTime& t) {
  const QDate d = t.date();
  const QTime h = t.time();
  const int hour12 = h.hour() % 12 == 0 ? 12 : h.hour() % 12;
  return QStringLiteral("%1 年 %2 月 %3 日 - %4 %5 時 %6 分 %7 秒")
      .arg(QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')), TwoDigits(d.month()),
           TwoDigits(d.day()), Designator(h), TwoDigits(hour12), TwoDigits(h.minute()),
           TwoDigits(h.second()));
}

namespace {

// Creates the log file under a name no other file has: the stem, then "stem (2)", ...
// O_EXCL makes sure an existing log is never reused or overwritten. Owner-only: a log names
// every path backed up.
SysResult<sys::Fd> CreateLogFile(const QString& folder, const QString& stem, QString* path) {
  SysError err = SysError::Of(EEXIST, "open");
  for (int n = 1; n <= kMaxNameAttempts; ++n) {
    const QString name = n == 1 ? stem : stem + QStringLiteral(" (%1)").arg(n);
    *path = folder + name + QStringLiteral(".txt");
    sys::Fd fd;
    err =
        sys::OpenPath(QFile::encodeName(*path), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600, fd);
    if (err.ok()) return fd;
    if (err != EEXIST) break;
  }
  return err;
}

}  // namespace

RunLog::~RunLog() {
  if (fd_ >= 0) sys::CloseReporting(fd_);
}

void RunLog::Open() {
  // After a failure no further log is started (not even an empty file).
  if (open_ || failed_) return;
  const QDateTime now = Now();  // one reading for the name and the banner
  SysResult<sys::Fd> made =
      CreateLogFile(DataFilePath(QStringLiteral("Log/")), FileNameStem(now), &path_);
  if (!made.ok()) {
    error_ = made.error();
    failed_ = true;
    return;
  }
  fd_ = made->Release();
  buffer_.resize(0);
  buffer_.reserve(kFlushSize + 4096);
  buffer_.append("\xFF\xFE", 2);
  open_ = true;
  Write(QStringLiteral("################### - 開始時間：") + BannerDateText(now) +
        QStringLiteral(" - ###################"));
}

void RunLog::Write(const QString& text) {
  if (failed_) return;
  if (!open_) {
    Open();
    if (!open_) return;
  }
  // Names whose bytes are no valid UTF-8 are shown escaped, so the log stays valid text.
  AppendUtf16Le(buffer_, ReadableName(text));
  AppendUtf16Le(buffer_, QStringLiteral("\r\n"));
  if (buffer_.size() >= kFlushSize) Flush(fd_, buffer_, failed_, error_);
}

QByteArray RunLog::Encode(const QString& text) {
  QByteArray out;
  EncodeInto(out, text);
  return out;
}

void RunLog::EncodeInto(QByteArray& out, const QString& text) {
  out.resize(0);
  AppendUtf16Le(out, ReadableName(text));
  AppendUtf16Le(out, QStringLiteral("\r\n"));
}

void RunLog::WriteEncoded(const QString& head, const QByteArray& encoded) {
  if (failed_) return;
  if (!open_) {
    Open();
    if (!open_) return;
  }
  if (!head.isSharedWith(lastHead_) && head != lastHead_) {
    lastHead_ = head;
    lastHeadBytes_.clear();
    AppendUtf16Le(lastHeadBytes_, ReadableName(head));
  }
  buffer_.append(lastHeadBytes_);
  buffer_.append(encoded);
  if (buffer_.size() >= kFlushSize) Flush(fd_, buffer_, failed_, error_);
}

void RunLog::Close() {
  if (!open_) return;
  Write(QStringLiteral("################### - 完成時間：") + BannerDateText(Now()) +
        QStringLiteral(" - ###################"));
  if (!failed_) Flush(fd_, buffer_, failed_, error_);
  buffer_.clear();
  const SysError closed = sys::CloseReporting(fd_);
  if (closed && !failed_) {
    failed_ = true;
    error_ = closed;
  }
  fd_ = -1;
  open_ = false;
}

QString RunLog::FailureText() const {
  if (!failed_) return {};
  return ApiErrorMessage(QStringLiteral("無法寫入執行日誌"), error_ ? error_ : SysError::Of(-1),
                         path_);
}

void WriteSummarySection(RunLog& log, const BackupJob& job, const QString (*rows)[2],
                         size_t count) {
  QString block;
  for (size_t i = 0; i < count; ++i) {
    if (!block.isEmpty()) block += QStringLiteral("\r\n");
    block += rows[i][0] + rows[i][1];
  }
  block.replace(QLatin1Char('&'), QStringLiteral("&&"));

  const QString rule = QStringLiteral("-=").repeated(49);
  QString destination = ExpandDateTags(job.Destination.Path);
  if (job.CreateSourceFolder) destination += GetSourceFolderName(job.Source.Path);
  log.Write(QString());
  log.Write(rule);
  log.Write(QStringLiteral("來源備份資料夾　　：") + job.Source.Path);
  log.Write(QStringLiteral("目標存放資料夾　　：") + destination);
  log.Write(block);
  log.Write(rule);
  log.Write(QString());
}

void WriteRunSummary(RunLog& log, LogList& list, const BackupJob& job, const RunCounts& counts,
                     const QString& elapsedText, const SummaryDates& dates) {
  const QString rows[][2] = {
      {QStringLiteral("備份排程名稱　　　："), job.Name},
      {QStringLiteral("本次執行備份時間　："), dates.runStart},
      {QStringLiteral("下次執行備份時間　："), dates.nextRun},
      {QStringLiteral("備份執行狀態　　　："),
       job.Interrupted ? QStringLiteral("備份中斷") : QStringLiteral("備份完成")},
      {QStringLiteral("來源檔案總計　　　："), GroupedInteger(counts.CntSrcFiles)},
      {QStringLiteral("來源資料夾總計　　："), GroupedInteger(job.SourceFolders)},
      {QStringLiteral("已完成檔案總計　　："), GroupedInteger(job.CopiedFiles)},
      {QStringLiteral("已完成資料夾總計　："), GroupedInteger(job.SourceFolders)},
      {QStringLiteral("備份失敗檔案總計　："), GroupedInteger(job.FailedFiles)},
      {QStringLiteral("備份已存在檔案總計："), GroupedInteger(job.ExistingFiles)},
      {QStringLiteral("排除資料夾總計　　："), GroupedInteger(counts.CntExcFolders)},
      {QStringLiteral("排除檔案總計　　　："), GroupedInteger(counts.CntExcFiles)},
      {QStringLiteral("同步刪除檔案總計　："), GroupedInteger(job.MirrorDeletedFiles)},
      {QStringLiteral("同步刪除資料夾總計："), GroupedInteger(job.MirrorDeletedFolders)},
      {QStringLiteral("資源回收筒檔案總計："), GroupedInteger(counts.CntRecycledFiles)},
      {QStringLiteral("資源回收筒目錄總計："), GroupedInteger(counts.CntRecycledFolders)},
      {QStringLiteral("完成備份容量總計　："),
       FormatFileSize(static_cast<quint64>(qMax<qint64>(0, job.BytesCopied)), 2)},
      {QStringLiteral("執行備份所花費時間："), elapsedText},
  };
  if (counts.CntLinkedFiles == 0) {
    WriteSummarySection(log, job, rows, std::size(rows));
  } else {
    // A run that shared unchanged files with the previous run's folder says how many, after
    // the unchanged files.
    QString withLinks[std::size(rows) + 1][2];
    size_t n = 0;
    for (const auto& row : rows) {
      withLinks[n][0] = row[0];
      withLinks[n++][1] = row[1];
      if (row[0] == QStringLiteral("備份已存在檔案總計：")) {
        withLinks[n][0] = QStringLiteral("連結未變更檔案總計：");
        withLinks[n++][1] = GroupedInteger(counts.CntLinkedFiles);
      }
    }
    WriteSummarySection(log, job, withLinks, n);
  }
  AddLogRow(list, job, log.FilePath());
}

std::optional<QString> LongDateText(const QString& dateText) {
  const std::optional<DateValue> value = ParseDateText(dateText);
  if (!value) return std::nullopt;
  const QDate d = DatePart(*value);
  const QTime t = TimePart(*value);
  const auto n = [](int v) { return QString::number(v); };
  return QStringLiteral("%1 年 %2 月 %3 日 %4 %5 時 %6 分 %7 秒 %8")
      .arg(QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')), n(d.month()), n(d.day()),
           Designator(t), n(t.hour()), n(t.minute()), n(t.second()),
           DayName(WeekdaySundayFirst(d), false));
}

QString LogNow() {
  // Called once per file: the text is built again only when the second may have changed.
  // The tick count follows the clock (also a test's clock), so while fewer milliseconds
  // have passed than were left in the second of the last reading, the text still holds.
  struct Cache {
    bool valid = false;
    quint64 tick = 0;
    int msLeft = 0;
    QLocale locale;
    QString text;
  };
  static Cache cache;
  const quint64 tick = TickCountNow();
  if (cache.valid && tick >= cache.tick && tick - cache.tick < static_cast<quint64>(cache.msLeft) &&
      cache.locale == UserLocale())
    return cache.text;
  const QDateTime now = Now();
  cache.valid = true;
  cache.tick = tick;
  cache.msLeft = 1000 - now.time().msec();
  cache.locale = UserLocale();
  cache.text = GeneralDateText(now);
  return cache.text;
}

}  // namespace qv

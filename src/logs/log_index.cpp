#include "logs/log_index.h"

#include <QDir>
#include <algorithm>
#include <limits>

#include "logs/index_record.h"
#include "model/backup_job.h"
#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/own_files.h"
#include "platform/path_helpers.h"
#include "platform/read_file.h"
#include "util/locale_text.h"
#include "util/prompter.h"
#include "util/text_codec.h"

namespace qv {
namespace {

QString LogFolder() { return DataFilePath(QStringLiteral("Log")); }
QString IndexPath() { return DataFilePath(QStringLiteral("Log/RADove.log")); }

// Deletes a run log named by a row, but only a file directly inside the Log folder: a
// hand-edited index must not make the program delete files elsewhere.
void DeleteLogFile(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return;
  const QString clean = QDir::cleanPath(path);
  if (AbsoluteParent(clean) != QDir::cleanPath(LogFolder())) return;
  if (GetFileName(clean).compare(QStringLiteral("RADove.log"), Qt::CaseInsensitive) == 0) return;
  RemoveFile(AbsolutePath(clean));  // never a folder; a missing file is no error
}

}  // namespace

void LogList::Append(LogRow row) {
  rows_.push_back(std::move(row));
  selected_.push_back(false);
  unsaved_ = true;
}

void LogList::RemoveAt(int index) {
  if (index < 0 || index >= Count()) return;
  rows_.erase(rows_.begin() + index);
  if (index < static_cast<int>(selected_.size())) selected_.erase(selected_.begin() + index);
  unsaved_ = true;
}

void LogList::RemoveFirst(int count) {
  count = std::clamp(count, 0, Count());
  if (count == 0) return;
  rows_.erase(rows_.begin(), rows_.begin() + count);
  selected_.erase(selected_.begin(),
                  selected_.begin() + std::min<qsizetype>(count, qsizetype(selected_.size())));
  unsaved_ = true;
}

void LogList::Clear() {
  if (!rows_.empty()) unsaved_ = true;
  rows_.clear();
  selected_.clear();
}

qint64 FailedCountOfRow(const LogRow& row) {
  qint64 count = 0;
  for (const QChar c : row.fields[4]) {
    if (!c.isDigit()) continue;
    const int digit = c.digitValue();
    if (digit < 0) continue;
    count = count > (std::numeric_limits<qint64>::max() - digit) / 10
                ? std::numeric_limits<qint64>::max()
                : count * 10 + digit;
  }
  return count;
}

LogRowResult ResultOfRow(const LogRow& row) {
  const QString& status = row.fields[1];
  if (status.contains(QStringLiteral("中斷"))) return LogRowResult::Interrupted;
  if (status.contains(QStringLiteral("失敗")) || FailedCountOfRow(row) > 0)
    return LogRowResult::Failed;
  return LogRowResult::Done;
}

void LoadLogIndex(LogList& list) {
  list.Clear();
  // Only a regular file is read, so that a pipe or a device standing there cannot hang us.
  QByteArray bytes;
  if (ReadRegularFile(IndexPath(), bytes) != 0) {
    MakeFolderPath(LogFolder());
    SaveLogIndex(list);
    if (ReadRegularFile(IndexPath(), bytes) != 0) {
      list.NotifyChanged();
      return;
    }
  }
  for (LogRow& row : ParseLogIndex(FromSystemCodePage(bytes))) list.Append(std::move(row));
  list.MarkSaved();  // the file holds the list
  list.NotifyChanged();
}

bool SaveLogIndex(LogList& list) {
  MakeFolderPath(LogFolder());
  const QString text = FormatLogIndex(list.Rows());
  // Owner-only, as the logs it points at: it names every job and log path.
  if (WriteFileAtomically(IndexPath(), ToSystemCodePage(text), true) != 0) return false;
  list.MarkSaved();
  return true;
}

bool SaveLogIndexIfChanged(LogList& list) { return !list.Unsaved() || SaveLogIndex(list); }

void AddLogRow(LogList& list, const BackupJob& job, const QString& logPath) {
  AddLogRow(list, job, logPath,
            job.Interrupted ? QStringLiteral("備份中斷") : QStringLiteral("備份完成"));
}

void AddLogRow(LogList& list, const BackupJob& job, const QString& logPath, const QString& status) {
  LogRow row;
  row.fields[0] = job.Name;
  row.fields[1] = status;
  row.fields[2] = GroupedInteger(job.CopiedFiles);
  row.fields[3] = GroupedInteger(job.ExistingFiles);
  row.fields[4] = GroupedInteger(job.FailedFiles);
  row.fields[5] = GeneralDateText(job.RunStart);
  row.fields[6] = GeneralDateText(job.NextRun);
  row.fields[7] = logPath;
  AddLogRowTexts(list, row);
}

void AddLogRowTexts(LogList& list, const LogRow& row) {
  list.Append(row);
  list.NotifyChanged();
}

void TrimLogList(LogList& list) {
  const int index = list.RestrictionIndex();
  if (index < 0 || index > 4) return;
  const int limit = 100 * (index + 1);
  const int removed = limit - 30;
  if (list.Count() <= limit) return;
  // Newest of them first, as one at a time would; the rows go in one step.
  for (int i = removed - 1; i >= 0; --i)
    DeleteLogFile(list.Rows()[static_cast<size_t>(i)].fields[7]);
  list.RemoveFirst(removed);
  list.NotifyChanged();
}

void ApplyLogRestriction(LogList& list) {
  if (list.Count() == 0) return;
  TrimLogList(list);
  SaveLogIndex(list);
}

QString DeleteSelectedLogs(LogList& list) {
  if (list.Count() == 0) return QString();
  bool any = false;
  for (int i = list.Count() - 1; i >= 0; --i) {
    if (i >= static_cast<int>(list.Selected().size()) || !list.Selected()[static_cast<size_t>(i)])
      continue;
    any = true;
    DeleteLogFile(list.Rows()[static_cast<size_t>(i)].fields[7]);
    list.RemoveAt(i);
  }
  if (!any) return QString();
  list.NotifyChanged();
  SaveLogIndex(list);
  return LogCountCaption(list);
}

QString ClearAllLogs(LogList& list, const QString& openLog) {
  if (list.Count() == 0) return QString();
  list.Clear();
  const QString folder = LogFolder();
  const QStringList names = FileNamesIn(folder, {QStringLiteral("*.txt")}, /*withHidden=*/true);
  // The log of a run that is still being written stays: its row comes when the run ends.
  const QString open = openLog.isEmpty() ? QString() : AbsolutePath(openLog);
  for (const QString& name : names) {
    const QString path = folder + QLatin1Char('/') + name;
    if (!open.isEmpty() && AbsolutePath(path) == open) continue;
    RemoveFile(path);
  }
  list.NotifyChanged();
  SaveLogIndex(list);
  return LogCountCaption(list);
}

QString LogCountCaption(const LogList& list) {
  return kMessageTitle + QStringLiteral(" [ 備份紀錄總計：") + QString::number(list.Count()) +
         QStringLiteral(" 筆 ]");
}

}  // namespace qv

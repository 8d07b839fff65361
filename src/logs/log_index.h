#pragma once
// The log list (one row per run, newest last) and its index file Log/RADove.log.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qv {

struct BackupJob;

// One row: name, status, copied, existing, failed, run start, next run, log file path.
struct LogRow {
  QString fields[8];
};

class LogList {
 public:
  std::vector<LogRow>& Rows() { return rows_; }
  const std::vector<LogRow>& Rows() const { return rows_; }
  std::vector<bool>& Selected() { return selected_; }  // kept the same size as Rows()
  void Append(LogRow row);
  void RemoveAt(int index);
  // Removes the first count rows (the oldest) in one step.
  void RemoveFirst(int count);
  void Clear();
  // Rows were added or removed since the index was last read or written (or it never was).
  bool Unsaved() const { return unsaved_; }
  void MarkSaved() { unsaved_ = false; }
  int Count() const { return static_cast<int>(rows_.size()); }
  // Called after every change of the rows (the window redraws).
  void SetChangedHook(std::function<void()> hook) { changed_ = std::move(hook); }
  void NotifyChanged() const {
    if (changed_) changed_();
  }
  // Index of the checked restriction item, 0..4; -1: no limit.
  int RestrictionIndex() const { return restriction_; }
  void SetRestrictionIndex(int index) { restriction_ = (index >= 0 && index <= 4) ? index : -1; }

 private:
  std::vector<LogRow> rows_;
  std::vector<bool> selected_;
  std::function<void()> changed_;
  int restriction_ = 3;
  bool unsaved_ = true;  // a list never read or written is not in the file yet
};

// How the run of a row ended.
enum class LogRowResult { Done, Failed, Interrupted };
// Read from the row's status ("備份中斷", a status naming a failure) and its failed count
// (digits in any grouping; "---" or any other text counts as none), so that rows written
// before, or edited by hand, read too.
LogRowResult ResultOfRow(const LogRow& row);
// The row's failed count, 0 when its field holds no digits (a compressed run's "---").
qint64 FailedCountOfRow(const LogRow& row);

// Fills the list from Log/RADove.log; creates the Log folder and an empty index when the
// index cannot be read.
void LoadLogIndex(LogList& list);
// Rewrites the index from the list, whole or not at all, owner-only (mode 0600); true when
// it was written.
bool SaveLogIndex(LogList& list);
// SaveLogIndex unless the index holds the list as it is (read or written since the last
// change); true when nothing had to be written or it was written.
bool SaveLogIndexIfChanged(LogList& list);
// The row of a finished run whose log is logPath.
void AddLogRow(LogList& list, const BackupJob& job, const QString& logPath);
// The same row with another status text (a restore's "還原完成").
void AddLogRow(LogList& list, const BackupJob& job, const QString& logPath, const QString& status);
// Appends a row built from texts (compressed and restore runs build their own).
void AddLogRowTexts(LogList& list, const LogRow& row);
// Removes the oldest rows and their log files when the list is over the chosen limit, then
// saves the index (nothing at all for an empty list). Log files are only ever deleted inside
// the Log folder.
void ApplyLogRestriction(LogList& list);
// ApplyLogRestriction without the save: the rows and log files over the limit go.
void TrimLogList(LogList& list);
// Removes the selected rows and their log files and saves the index; returns the new
// caption, or an empty text when no row was selected (the caption stays).
QString DeleteSelectedLogs(LogList& list);
// Removes every row and every Log/*.txt but openLog (the log of a run still being written,
// when there is one) and saves the index; returns the new caption, or an empty text when the
// list was already empty (nothing is done then).
QString ClearAllLogs(LogList& list, const QString& openLog);
// "Quorvane 2007 Ver 2.05 專業版 [ 備份紀錄總計：N 筆 ]"
QString LogCountCaption(const LogList& list);

}  // namespace qv

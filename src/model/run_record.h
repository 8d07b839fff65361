#pragma once
// The folders and archives each job's runs made, oldest first, in RunRecord.lst of the data
// folder: what keeping a number of runs may remove, and nothing else. One line per entry,
// the job's name and the path, each percent-encoded (the path as its bytes), joined by a
// TAB. Written whole or not at all, owner-only; lines that do not read are left out. A
// folder entry is the job's own folder of a run (its destination below the run's dated
// folder); older versions recorded the dated folder itself.
#include <QString>
#include <vector>

#include "util/sys_error.h"

namespace qv {

inline constexpr char kRunRecordFileName[] = "RunRecord.lst";
QString RunRecordPath();

struct RecordedRun {
  QString job;
  QString path;
  bool operator==(const RecordedRun&) const = default;
};

std::vector<RecordedRun> ParseRunRecord(const QByteArray& bytes);
QByteArray RunRecordText(const std::vector<RecordedRun>& all);

// The paths of one job, oldest first.
std::vector<QString> RecordedRuns(const QString& job);
// Every job's entries, oldest first.
std::vector<RecordedRun> AllRecordedRuns();
// Notes that a run of job made (or used again) path: it becomes the newest. The
// failure of the save, if any.
SysError NoteRunMade(const QString& job, const QString& path);
SysError ForgetRun(const QString& job, const QString& path);
// The record follows a renamed job; a removed job's record goes.
SysError RenameRunRecord(const QString& from, const QString& to);
SysError RemoveRunRecord(const QString& job);

}  // namespace qv

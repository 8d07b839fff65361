#pragma once
// The settings a job has beyond its line in the job table, in JobOptions.ini in the data
// folder: one group per job, named by the job's name, with the keys KeepRuns, LinkUnchanged
// and MaxDeletePercent, all optional. A job without a group (or a key) has the settings of a
// new job: every mirror job has the deletion guard unless its group switches it off with 0.
// The file is written whole or not at all, owner-only; a file that cannot be read reads as
// empty.
#include <QString>
#include <map>

#include "util/sys_error.h"

namespace qv {

inline constexpr int kDefaultMaxDeletePercent = 50;

struct JobOptions {
  int keepRuns = 0;            // newest run folders or archives kept; 0: all
  bool linkUnchanged = false;  // unchanged files are linked from the previous run's folder
  // A mirror run asks before deleting a larger share of the destination's files; 0: no guard.
  int maxDeletePercent = kDefaultMaxDeletePercent;

  bool operator==(const JobOptions&) const = default;
  bool IsDefault() const { return *this == JobOptions{}; }
};

// What a new job starts with.
JobOptions NewJobOptions();

inline constexpr char kJobOptionsFileName[] = "JobOptions.ini";
QString JobOptionsPath();

// Every job's settings, by job name, from a file's bytes (values that do not read as a whole
// number in their ranges read as absent: MaxDeletePercent then keeps its default).
std::map<QString, JobOptions> ParseJobOptions(const QByteArray& bytes);
QByteArray JobOptionsText(const std::map<QString, JobOptions>& all);

std::map<QString, JobOptions> ReadAllJobOptions(const QString& path = JobOptionsPath());
// The failure, if any.
SysError WriteAllJobOptions(const std::map<QString, JobOptions>& all,
                            const QString& path = JobOptionsPath());

JobOptions ReadJobOptions(const QString& jobName);
// Default settings remove the job's group.
SysError WriteJobOptions(const QString& jobName, const JobOptions& options);
// The settings follow a renamed job; a job removed loses them.
SysError RenameJobOptions(const QString& from, const QString& to);
SysError RemoveJobOptions(const QString& jobName);

}  // namespace qv

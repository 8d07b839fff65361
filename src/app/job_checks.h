#pragma once
// The command-line checks of jobs, which change nothing: --dry-run lists what a run of each
// named job would do, --verify compares each job's latest backup with its source.
#include <QStringList>

namespace qv {

// "--dry-run" or "--verify" as the first argument.
bool IsJobCheck(const QStringList& arguments);

// Runs the check of the first argument for the jobs named after it; prints to the standard
// output stream. Exit status: 0 when every named job exists and (--verify) its backup
// matches; 1 when a backup differs, is missing or a preview found what cannot be done; 2 when
// a name matches no job or no name is given.
int RunJobCheck(const QStringList& arguments);

}  // namespace qv

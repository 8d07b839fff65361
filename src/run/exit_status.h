#pragma once
// The exit status of a program started with job names, with a window or without one.
#include <vector>

namespace qv {

struct BackupJob;
struct NamedRunResult;

enum ProgramExitStatus : int {
  kExitOk = 0,           // every named job ran without a failed file
  kExitFailures = 1,     // a run had failures (a missing source included) or was interrupted
  kExitUnknownName = 2,  // a name matched no job
  kExitLocked = 3,       // another instance holds the data folder's lock; nothing ran
};

// The status after the named runs of result over table: a name that matched no job comes
// first, then a run stopped early (interrupted) or one with failed files or an interruption.
int NamedRunStatus(const std::vector<BackupJob>& table, const NamedRunResult& result,
                   bool interrupted);

}  // namespace qv

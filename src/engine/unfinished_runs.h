#pragma once
// Clean-up after a run that was killed. Before a run writes into a folder tree (the
// destination of a backup, the source of a restore) the folder is recorded in the data
// folder; a run that ends removes its record. The start of every later run sweeps the trees
// still recorded: each partial copy and extraction folder (part_names.h) left there is
// removed. Nothing else is touched, links are never followed, and a data folder that cannot
// be written only loses the record, never the run.
#include <QString>
#include <functional>

namespace qv {

class CancelFlag;

// Removes the partial copies below every recorded folder, then the records of the folders
// swept completely. A cancel (when given) stops the sweep; what is left waits for a later run.
void SweepUnfinishedRuns(const CancelFlag* cancel = nullptr);

// Records folder (a path as the run uses it) as written by the run under way.
void NoteRunTarget(const QString& folder);

// The run that wrote into folder ended: its record goes.
void ClearRunTarget(const QString& folder);

// Tests: a function a sweep calls after each folder it has swept, just before it looks at
// its cancel; empty: none. Set while no sweep is under way.
void SetFolderSweptHook(std::function<void()> hook);

}  // namespace qv

#pragma once
// One backup run of one job, from its new run context to the saved job table.
#include <QString>
#include <QtGlobal>
#include <functional>

#include "model/run_counts.h"

namespace qv {

class CancelFlag;
struct BackupJob;
struct BackupPreview;
struct ExclusionRules;
struct ProgramData;
struct RunContext;
struct RunControl;

// The paths of a run of job starting now: the source as stored, the destination with its
// date tags expanded and, when the job asks for it, the source folder's name appended.
void SetRunPaths(BackupJob& job);

// Why a run of job (its run paths set by SetRunPaths) cannot start: "來源資料夾不存在：<the
// source>" or "沒有指定目標資料夾"; empty when it can, and for a job that has not run.
QString RunStartProblem(const BackupJob& job);

// The run's counts (also copied into the job where it has fields for them). The run applies
// data's exclusion rules, follows its menu choices, stops at its cancel request and saves
// data's job table, which holds job.
RunCounts RunJob(ProgramData& data, BackupJob& job);

// The files a run that writes to destination works on at once: control's choice when it
// makes one, else the program's setting, else the default for that destination (more for
// a remote or network destination, else one per usable CPU; see DefaultRunWorkers).
int RunWorkers(const RunControl& control, const QString& destination);

// The preview of a run of job (as stored) starting now: what RunJob would decide, from the
// same start (the previous run's folder, the deletion guard, which asks nothing here and is
// told as refused) and the same walk, changing nothing at all.
BackupPreview PreviewRun(BackupJob job, const ExclusionRules* exclusions,
                         const CancelFlag* cancel = nullptr);

// The copy walk of a backup or a restore into target: the progress panel shown, the run
// log opened, partial copies a killed run left removed first, and target recorded for that
// sweep while walk runs.
void RunRecordedWalk(const RunContext& run, const QString& target,
                     const std::function<void()>& walk);

// RunJob (or hook, when given, in its place) where an exception from inside the run (memory
// exhausted, a thread that could not start) ends only this run: it counts as a failed,
// interrupted run that moves the job on to its next time, with a line in its log (when one
// is open) and on the standard error stream, and the runs after it go on.
RunCounts RunJobSafely(ProgramData& data, BackupJob& job,
                       const std::function<void(BackupJob&)>& hook = {});

}  // namespace qv

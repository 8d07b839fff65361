#pragma once
// Keeping a job's newest runs: a job whose destination holds date tags puts each run in a
// folder of its own, and a compressed job each hour's run in an archive of its own. The
// folders and archives a job's runs made are recorded (model/run_record.h); after a run that
// ended without a failure, the older ones beyond the number the job keeps are removed (into
// the trash when the job uses the trash). Nothing else is ever touched: only what the record
// names, below the folder that holds the runs, never through a link, and never the current
// run's own output. Several jobs may share the dated folders, each in a folder of its own
// there (the source's name): a job removes only its own folder of a run, and the dated
// folder once nothing else stands in it.
#include <QString>

namespace qv {

struct BackupJob;
struct JobOptions;
struct RunContext;

struct RunOutput {
  QString path;          // the run's folder or archive; empty: the job keeps no record
  QString own;           // this job's own part of it: its destination folder, or the archive
  QString base;          // the folder (with its "/") that holds the runs
  bool archive = false;  // an archive, not a folder
  bool existed = false;  // the job's own part was there before this run
};

// What this run puts its output in, looked at before the run. archive: the compressed run's
// archive path, empty for a folder run. Empty when the job neither keeps a number of runs nor
// links unchanged files, or its destination does not give each run its own output.
RunOutput RunOutputOf(const BackupJob& job, const JobOptions& options, const QString& archive);

// The newest recorded output of the job that still stands as a folder (or, archive, as a
// regular file), other than except; empty when there is none.
QString NewestRecordedRun(const BackupJob& job, bool archive, const QString& except = QString());

// The folder of the newest earlier run that this run's destination corresponds to (the
// destination path of the run below its own run folder, below that run's folder), when the
// job links unchanged files and such a folder is there; else empty.
QString PreviousRunPath(const BackupJob& job, const RunOutput& output, const JobOptions& options);

// Before the first write of a folder run: makes the job's own folder when nothing stands
// there and records it at once, so that a run killed on the way leaves nothing retention
// does not know of. A folder that was there already is not recorded here.
void NoteRunOutput(RunContext& run, const BackupJob& job, const RunOutput& output);

// After the run: records the output when this run made it or the record has it already.
void RecordRunOutput(const BackupJob& job, const RunOutput& output);

// After a run without failures: removes the recorded outputs beyond the newest
// options.keepRuns, with a log line for each, counted as removed folders (archives: files)
// of the summary; a removal that fails is a failure of the run.
void KeepNewestRuns(RunContext& run, const BackupJob& job, const RunOutput& output,
                    const JobOptions& options);

}  // namespace qv

#pragma once
// Program-wide flags shared by the scheduler, the engine and the windows (one thread).
namespace qv {

extern bool IsBackingUp;             // a run is under way
extern bool CancelBackup;            // the user asked the run to stop
extern bool StartedFromCommandLine;  // the process got a non-empty command line
extern bool ExclusionsEnabled;       // exclusion rules apply to copy runs

}  // namespace qv

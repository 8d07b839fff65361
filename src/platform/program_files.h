#pragma once
// The program is executables side by side: "quorvane", which runs jobs without a display
// using Qt Core only (so that a run from a script or a timer starts fast), "quorvane-window",
// the windowed program, which "quorvane" becomes when a display is there, and
// "quorvane-service", which it becomes for "--service".
#include <QString>

#include "util/sys_error.h"

namespace qv {

// The file name of the windowed program.
inline constexpr char kWindowProgramName[] = "quorvane-window";
// The file name of the scheduler service, which "quorvane --service" becomes: it alone links
// the session bus library (for its notifications), so other starts stay as fast.
inline constexpr char kServiceProgramName[] = "quorvane-service";

// The running executable's absolute path (links resolved); empty when unknown.
QString OwnExecutable();

// The windowed program beside the running executable.
QString WindowProgramPath();

// The path that starts the program as a user does (shortcuts, the autostart entry): the
// "quorvane" beside the windowed program when it runs, else the running executable.
QString ProgramPath();

// The service program beside the running executable.
QString ServiceProgramPath();

// Replaces this process with the windowed program, passing argv on. Returns only when that
// failed, with the failure.
SysError ExecWindowProgram(char** argv);
// The same with the service program.
SysError ExecServiceProgram(char** argv);

}  // namespace qv

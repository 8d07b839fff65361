#pragma once
// Ctrl+C and SIGTERM for a run without a window: they become the run's cancel request.

namespace qv {

// A pending interrupt (Ctrl+C, SIGTERM).
bool InterruptRequested();
// Installs the handlers of SIGINT and SIGTERM: the first signal stops the run at once (the
// copier sees it before its next block; CancelBackup stays set); further ones while the run
// stops are noted and ignored, unless the stop has taken more than 10 seconds: then the
// signal ends the program as it would without a handler.
void InstallInterruptHandlers();

}  // namespace qv

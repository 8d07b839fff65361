#pragma once
// The terminal of the standard error stream, where a run without a window shows progress.

namespace qv {

// The standard error stream is a terminal.
bool StderrIsTerminal();
// Its width in columns; 80 when it cannot be asked.
int TerminalColumns();

}  // namespace qv

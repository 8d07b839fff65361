/*
 * Queries standard error, not standard output; a reported width of 0 also gives 80.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qv {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

int TerminalColumns() {
  winsize ws{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

}  // namespace qv

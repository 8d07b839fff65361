#pragma once
// Ctrl+C and SIGTERM for a run without a window: they become the run's cancel request.

namespace qv {

class CancelFlag;

// A pending interrupt (Ctrl+C, SIGTERM) while handlers are installed.
bool InterruptRequested();

// While it lives, SIGINT and SIGTERM set target, the program's cancel request: the first
// signal stops the run at once (the copier sees it before its next block; target stays set);
// further ones while the run stops are noted and ignored, unless the stop has taken more than
// 10 seconds: then the signal ends the program as it would without a handler. Its end puts
// the previous handlers back. One at a time.
class InterruptHandlers {
 public:
  explicit InterruptHandlers(CancelFlag& target);
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;
};

}  // namespace qv

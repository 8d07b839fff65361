#pragma once
// Ctrl+C and SIGTERM for a run without a window: they become the run's cancel request.

namespace qv {

class CancelFlag;

// A pending interrupt (Ctrl+C, SIGTERM) while handlers are installed.
bool InterruptRequested();

// Whether a run is under way for the handlers' note on the first signal ("ending the current
// backup"); true unless told otherwise. A program that waits between runs clears it meanwhile,
// so that a signal then ends it without the note.
void SetInterruptNoteForRun(bool runUnderWay);

// Waits up to ms milliseconds for an interrupt while handlers are installed; true when one is
// pending. A signal that comes at any moment of the call ends the wait (signals delivered to
// another thread of the process only at the end of the time).
bool WaitForInterrupt(int ms);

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

#pragma once
// Program-wide flags shared by the scheduler, the engine and the windows (one thread; a
// signal handler may also stop the run through CancelBackup).
#include <atomic>

namespace qv {

// The request to stop the run under way. The program sets and clears it; a stop asked by a
// signal (SetFromSignal) reads as set from then on until the process ends, so that the next
// test of the flag (the copier's, before every block) sees it whatever cleared the flag in
// between and whether or not the event loop ran.
class CancelFlag {
 public:
  CancelFlag() = default;
  CancelFlag(const CancelFlag&) = delete;
  CancelFlag& operator=(const CancelFlag&) = delete;

  bool operator=(bool value) noexcept {
    requested_ = value;
    return value;
  }
  operator bool() const noexcept { return requested_ || signalled_.load(); }

  // Async-signal-safe: one lock-free atomic store. Callable from any thread.
  void SetFromSignal() noexcept { signalled_.store(true); }
  bool Signalled() const noexcept { return signalled_.load(); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  bool requested_ = false;
  std::atomic<bool> signalled_{false};
};

extern bool IsBackingUp;             // a run is under way
extern CancelFlag CancelBackup;      // the user asked the run to stop
extern bool StartedFromCommandLine;  // the process got a non-empty command line

}  // namespace qv

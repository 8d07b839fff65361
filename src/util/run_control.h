#pragma once
// The state of the program's runs: whether one is under way, the request to stop it, and the
// choices of the program menu that runs follow. The run's thread sets and clears the run's
// state; the window reads it and sets the cancel request, a run's workers read that request,
// and a signal handler may also stop the run through it.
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
    requested_.store(value, std::memory_order_relaxed);
    return value;
  }
  // Read by the run's workers too, before every block they copy.
  operator bool() const noexcept {
    return requested_.load(std::memory_order_relaxed) || signalled_.load();
  }

  // Async-signal-safe: one lock-free atomic store. Callable from any thread.
  void SetFromSignal() noexcept { signalled_.store(true); }
  bool Signalled() const noexcept { return signalled_.load(); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> requested_{false};
  std::atomic<bool> signalled_{false};
};

// One per program, owned by whoever runs jobs (the main window, the headless runner); each run
// reads it through its run context, the signal handler through InterruptHandlers. Not
// copyable: the runs and the handler keep its address.
struct RunControl {
  std::atomic<bool> IsBackingUp{false};  // a run is under way (read by the window meanwhile)
  CancelFlag CancelBackup;               // the user asked the run to stop
  int RestoreMode = 0;    // a copy restore: 0 copies every file, 1 only those that differ
  int CompressLevel = 1;  // 0 store only, 1 fast, 2 best; another value: no level chosen
  int Workers = 0;        // files a run works on at once; 0: the program's setting
};

}  // namespace qv

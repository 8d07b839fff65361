#pragma once
// A point in the program where a test may act: empty in the program, where calling it costs
// one atomic load; a test sets a function that runs there, on whichever thread gets there.
#include <atomic>
#include <functional>
#include <mutex>

namespace qv {

class TestHook {
 public:
  void Set(std::function<void()> hook) {
    const std::lock_guard<std::mutex> held(lock_);
    set_.store(static_cast<bool>(hook), std::memory_order_release);
    hook_ = std::move(hook);
  }
  void operator()() const {
    if (!set_.load(std::memory_order_acquire)) return;
    std::function<void()> hook;
    {
      const std::lock_guard<std::mutex> held(lock_);
      hook = hook_;
    }
    if (hook) hook();
  }

 private:
  mutable std::mutex lock_;
  std::function<void()> hook_;
  std::atomic<bool> set_{false};
};

}  // namespace qv

#pragma once
// A fixed set of worker threads that take posted jobs in the order they were posted. An idle
// thread watches for the next job for a short while before it sleeps: waking a sleeper costs
// the poster a system call and the sleeper the time to be scheduled again.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class WorkPool {
 public:
  explicit WorkPool(int workers);
  // Lets the threads finish every posted job, then ends them.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  void Post(std::function<void()> job);
  // Posts a job that goes before every job still waiting.
  void PostFirst(std::function<void()> job);

 private:
  void Push(std::function<void()> job, bool first);
  void Work();
  // Watches for a job without the lock, for a while; true when one was posted.
  bool Watch();

  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  int sleeping_ = 0;  // threads waiting for a job
  // Jobs posted and not yet taken, and threads watching for one before they sleep: while a
  // thread watches, posting wakes no one (a wake-up costs the poster a system call).
  std::atomic<int> waiting_{0};
  std::atomic<int> watching_{0};
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qv

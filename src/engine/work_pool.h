#pragma once
// A fixed set of worker threads that take posted jobs in the order they were posted. An idle
// thread sleeps until there is a job for it; a post wakes a sleeper only when no thread that
// is awake and free is there to take the job, so that a run whose workers keep up costs no
// wake-up per job.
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

  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> jobs_;
  int sleeping_ = 0;  // threads waiting for a job
  int woken_ = 0;     // of those, the ones a post has woken that have not yet come back
  // Threads awake and not in a job: each looks at the jobs before it may sleep.
  int free_ = 0;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qv

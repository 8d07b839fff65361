#include "engine/work_pool.h"

#include <utility>

#include "util/progress_sink.h"

namespace qv {

WorkPool::WorkPool(int workers) {
  threads_.reserve(static_cast<size_t>(workers));
  {
    const std::lock_guard<std::mutex> held(lock_);
    free_ = workers;
  }
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

WorkPool::~WorkPool() {
  {
    const std::lock_guard<std::mutex> held(lock_);
    closing_ = true;
  }
  posted_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkPool::Post(std::function<void()> job) { Push(std::move(job), false); }

void WorkPool::PostFirst(std::function<void()> job) { Push(std::move(job), true); }

void WorkPool::Push(std::function<void()> job, bool first) {
  bool wake;
  {
    const std::lock_guard<std::mutex> held(lock_);
    if (first) {
      jobs_.push_front(std::move(job));
    } else {
      jobs_.push_back(std::move(job));
    }
    // The free threads and those woken already look at the jobs before they sleep: wake a
    // sleeper only for a job that none of them is there to take.
    wake = sleeping_ > woken_ && static_cast<int>(jobs_.size()) > free_ + woken_;
    if (wake) ++woken_;
  }
  if (wake) posted_.notify_one();
}

void WorkPool::Work() {
  SilenceProgressHere();
  std::unique_lock<std::mutex> held(lock_);
  for (;;) {
    if (jobs_.empty() && !closing_) {
      --free_;
      ++sleeping_;
      do {
        posted_.wait(held);
        if (woken_ > 0) --woken_;
      } while (jobs_.empty() && !closing_);
      --sleeping_;
      ++free_;
    }
    if (jobs_.empty()) return;  // closing, every job done
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    --free_;
    held.unlock();
    job();
    job = nullptr;
    held.lock();
    ++free_;
  }
}

}  // namespace qv

#include "engine/work_pool.h"

#include <utility>

#include "util/progress_sink.h"

namespace qv {

WorkPool::WorkPool(int workers) {
  threads_.reserve(static_cast<size_t>(workers));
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
    // A busy thread looks for the next job before it sleeps: only a sleeper needs a wake-up.
    wake = sleeping_ > 0;
  }
  if (wake) posted_.notify_one();
}

void WorkPool::Work() {
  SilenceProgressHere();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> held(lock_);
      if (!closing_ && jobs_.empty()) {
        ++sleeping_;
        posted_.wait(held, [this] { return closing_ || !jobs_.empty(); });
        --sleeping_;
      }
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace qv

#include "engine/work_pool.h"

#include <chrono>
#include <utility>

#include "util/progress_sink.h"

namespace qv {

namespace {

// How long an idle thread watches for the next job before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(1000);

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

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
    // Wake a sleeper only for jobs no watching thread is there to take.
    const int waiting = waiting_.fetch_add(1) + 1;
    wake = sleeping_ > 0 && waiting > watching_.load();
  }
  if (wake) posted_.notify_one();
}

void WorkPool::Work() {
  SilenceProgressHere();
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> held(lock_);
      while (!closing_ && jobs_.empty()) {
        // A job seen while watching and taken by another thread meanwhile: watch again.
        held.unlock();
        const bool seen = Watch();
        held.lock();
        if (seen || closing_ || !jobs_.empty()) continue;
        ++sleeping_;
        posted_.wait(held, [this] { return closing_ || !jobs_.empty(); });
        --sleeping_;
      }
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      waiting_.fetch_sub(1);
    }
    job();
  }
}

bool WorkPool::Watch() {
  // Counted before it looks, uncounted before it takes the lock again: a job posted while it
  // watches is seen here or under the lock.
  watching_.fetch_add(1);
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int i = 0; waiting_.load() == 0; ++i) {
    Relax();
    if (i % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
  }
  const bool seen = waiting_.load() != 0;
  watching_.fetch_sub(1);
  return seen;
}

}  // namespace qv

#include "run/run_session.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace qv {

RunSession::~RunSession() { Wait(); }

bool RunSession::Start(std::function<void()> work, std::function<void()> finished) {
  if (running_.exchange(true)) return false;
  // The thread of the last session has ended its work; it may still be leaving.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, work = std::move(work), finished = std::move(finished)] {
    try {
      work();
    } catch (const std::exception& e) {
      // Each run ends its own trouble; this is what went wrong around the runs.
      std::fprintf(stderr, "執行備份時發生內部錯誤：%s\n", e.what());
    }
    running_.store(false);
    if (finished) finished();
  });
  return true;
}

void RunSession::Wait() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace qv

#pragma once
// A run of the program's jobs on a thread of its own, so that the thread that started it
// (the window's, with its event loop) stays free. While the session runs, the program's data
// (job table, logs, run log) belongs to it; the starter reads only the run's state and sets
// the cancel request.
#include <atomic>
#include <functional>
#include <thread>

namespace qv {

class RunSession {
 public:
  RunSession() = default;
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  // Waits for a session under way to end.
  ~RunSession();

  // Runs work on the session's thread; false (nothing started) while one is under way.
  // finished follows work on the same thread, once the session counts as ended: it tells the
  // starter (a post to its thread), which may then start the next session.
  bool Start(std::function<void()> work, std::function<void()> finished = {});
  // True from Start until work has returned.
  bool Running() const { return running_.load(); }
  // Waits for the session's thread to end. Never from a thread the work waits on.
  void Wait();

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace qv

#pragma once
// A piece of a run that one of its workers does (a file's decision and copy, removals of a
// mirror run) and that the run's own thread then reports, in the order the walk handed the
// pieces out.
#include <atomic>

namespace qv {

class CancelFlag;
struct RunContext;

class WorkItem {
 public:
  virtual ~WorkItem() = default;
  // On a worker (or on the run's thread, one piece after the other, with one worker).
  virtual void Work(const CancelFlag* cancel) = 0;
  // On the run's thread, once the work is done: log lines, counts, progress panel.
  virtual void Report(RunContext& run) = 0;
  // On the run's thread while this is the first piece not yet done.
  virtual void ShowProgress() {}

  std::atomic<bool> done{false};
};

}  // namespace qv

#pragma once
// A piece of a run that one of its workers does (a file's decision and copy, removals of a
// mirror run) and that the run's own thread then reports, in the order the walk handed the
// pieces out.
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qv {

class CancelFlag;
class WorkItem;
struct RunContext;

// Where the run's thread sleeps while it waits for one piece: a worker wakes it when that
// piece is done or has made progress worth showing.
struct PieceWaiter {
  std::mutex lock;
  std::condition_variable woken;
  bool moved = false;                             // progress since the run's thread last looked
  std::atomic<const WorkItem*> awaited{nullptr};  // the piece waited for, or none

  // Wakes the run's thread when it waits for piece.
  void Wake(const WorkItem* piece) {
    if (awaited.load() != piece) return;
    {
      const std::lock_guard<std::mutex> held(lock);
      moved = true;
    }
    woken.notify_all();
  }
};

// The pieces a worker took up at once. A piece whose work turns out big (a large file's copy)
// says so as it begins; once the batch's work comes to enough bytes, the pieces after it go
// to another worker, so that no file waits behind a large one.
class PieceBatch {
 public:
  virtual void Begins(qint64 bytes) = 0;

 protected:
  ~PieceBatch() = default;
};

class WorkItem {
 public:
  virtual ~WorkItem() = default;
  // On a worker (or on the run's thread, one piece after the other, with one worker).
  virtual void Work(const CancelFlag* cancel) = 0;
  // On the run's thread, once the work is done: log lines, counts, progress panel.
  virtual void Report(RunContext& run) = 0;
  // On the run's thread while this is the first piece not yet done.
  virtual void ShowProgress() {}

  // On the worker, after progress that ShowProgress would show.
  void Moved() {
    if (waiter != nullptr) waiter->Wake(this);
  }
  // On the worker, as work of that many bytes begins.
  void Begins(qint64 bytes) {
    if (batch != nullptr) batch->Begins(bytes);
  }

  std::atomic<bool> done{false};
  // The run's thread waiting for pieces handed to workers; none for a piece of the run's own.
  PieceWaiter* waiter = nullptr;
  // The batch of the worker doing the piece, while it does it; none: a piece done alone.
  PieceBatch* batch = nullptr;
};

}  // namespace qv

#pragma once
// The single-instance lock: a lock file in the data folder, so that two data folders are
// two independent instances.
#include <memory>

#include <QLockFile>
#include <QString>

namespace qv {

// DataFolder()/.quorvane.lock
QString InstanceLockPath();

class InstanceLock {
 public:
  enum class Outcome { Acquired, HeldByOther, Error };

  // Tries once, without waiting. A lock left by a process that no longer runs is taken
  // over; a live holder keeps it however long it runs.
  Outcome TryAcquire();
  // Releases the lock (also done by the destructor).
  void Release();

 private:
  std::unique_ptr<QLockFile> file_;
};

}  // namespace qv

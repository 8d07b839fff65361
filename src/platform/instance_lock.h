#pragma once
// The single-instance lock: an flock on the data folder itself, so that two data folders
// are two independent instances. The kernel drops the lock when its holder dies, whatever
// the way; nothing is written, so a read-only data folder locks as well.
#include <QString>
#include <QStringList>

namespace qv {

class InstanceLock {
 public:
  enum class Outcome { Acquired, HeldByOther, Error };

  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock() { Release(); }

  // Tries once, without waiting. A live holder keeps the lock however long it runs.
  Outcome TryAcquire();
  // Releases the lock (also done by the destructor).
  void Release();

 private:
  int fd_ = -1;
};

// The lock that keeps a second scheduler service (quorvane --service) off a data folder: an
// flock on the file Service.lock in it, created empty when missing and never written. It is
// apart from the instance lock, which the service takes only for its ticks.
class ServiceLock {
 public:
  ServiceLock() = default;
  ServiceLock(const ServiceLock&) = delete;
  ServiceLock& operator=(const ServiceLock&) = delete;
  ~ServiceLock() { Release(); }

  InstanceLock::Outcome TryAcquire();
  void Release();

 private:
  int fd_ = -1;
};

// Every file the program writes whole (WriteFileAtomically) at a place of its own: the data
// folder's files, the settings file, the autostart entry, the service unit and the
// archiver's list (in each folder it may be in). Files written where the user chose
// (exports, desktop links) are not here.
QStringList SavedFilePaths();

// Removes what saves of those files cut short by a kill left beside them: their temporary
// copies, never those of a save under way in another process (see RemoveLeftoverTempFiles).
void RemoveSaveLeftovers();

}  // namespace qv

#include "app/instance_lock.h"

#include "util/data_folder.h"

namespace qv {

QString InstanceLockPath() { return DataFilePath(QStringLiteral(".quorvane.lock")); }

InstanceLock::Outcome InstanceLock::TryAcquire() {
  file_ = std::make_unique<QLockFile>(InstanceLockPath());
  // Without this a lock older than 30 seconds would count as stale while its holder runs.
  file_->setStaleLockTime(0);
  if (file_->tryLock(0)) return Outcome::Acquired;
  const QLockFile::LockError error = file_->error();
  file_.reset();
  return error == QLockFile::LockFailedError ? Outcome::HeldByOther : Outcome::Error;
}

void InstanceLock::Release() {
  if (file_) file_->unlock();
  file_.reset();
}

}  // namespace qv

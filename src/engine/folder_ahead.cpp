/*
 * Passes one folder from a worker to the walk through a single atomic state: if Take claims it
 * first, Read does nothing, and if Read does, Take sleeps until the opened folder is ready.
 */
#include "engine/folder_ahead.h"

namespace qv {

void FolderAhead::Read(int parentFd, int destinationParentFd, const QByteArray& name) {
  int expected = kWaiting;
  if (!state_.compare_exchange_strong(expected, kReading)) return;
  error_ = sys::OpenFolderAt(parentFd, name, fd_);
  if (error_.ok()) names_ = ReadFolderNames(fd_.get());
  // Failing here leaves error_ as it is, so the source folder can still be walked.
  if (error_.ok() && destinationParentFd >= 0 &&
      sys::OpenFolderAt(destinationParentFd, name, destination_) == 0) {
    if (const SysResult<FileStatus> st = sys::StatFd(destination_.get()); st.ok())
      destinationMode_ = st->mode;
    else
      destination_.Reset();
  }
  // The release publishes the plain fields set above to the acquire loads in Take and
  // TakeDestination, so it must come after the last of them.
  state_.store(kReady, std::memory_order_release);
  // The job that called this holds the object until it returns.
  state_.notify_one();
}

std::optional<SysError> FolderAhead::Take(sys::Fd& fd, std::shared_ptr<FolderNames>& names) {
  int expected = kWaiting;
  if (state_.compare_exchange_strong(expected, kTaken)) return std::nullopt;
  // The worker is reading: the walk sleeps until it is done.
  for (int now = state_.load(std::memory_order_acquire); now != kReady;
       now = state_.load(std::memory_order_acquire))
    state_.wait(now, std::memory_order_acquire);
  fd = std::move(fd_);
  names = std::move(names_);
  return error_;
}

bool FolderAhead::TakeDestination(sys::Fd& fd, mode_t& mode) {
  if (state_.load(std::memory_order_acquire) != kReady || !destination_.valid()) return false;
  fd = std::move(destination_);
  mode = destinationMode_;
  return true;
}

}  // namespace qv

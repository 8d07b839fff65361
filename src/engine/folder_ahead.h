#pragma once
// A subfolder of the walk opened and listed by a worker before the walk gets to it, so that
// the walk's own thread reads no folder itself on a fast disk and waits for no round trip on
// a slow one. The worker opens the folder by name from the open folder above, never through
// a link, as the walk would; the walk takes what the worker found, or opens the folder
// itself when the worker has not begun. The worker also opens the destination's folder of the
// same name when it is there already (never making it, never through a link).
#include <sys/types.h>

#include <QByteArray>
#include <atomic>
#include <memory>
#include <optional>

#include "platform/file_search.h"
#include "platform/posix_fs.h"

namespace qv {

class FolderAhead {
 public:
  // count: the folders read ahead that are still held, this one included until it goes.
  explicit FolderAhead(std::atomic<int>& count) : count_(count) { count_.fetch_add(1); }
  ~FolderAhead() { count_.fetch_sub(1); }
  FolderAhead(const FolderAhead&) = delete;
  FolderAhead& operator=(const FolderAhead&) = delete;

  // The worker's part. destinationParentFd: the open destination folder above, or -1.
  void Read(int parentFd, int destinationParentFd, const QByteArray& name);
  // The walk's part: the folder's open error (none when fd holds it) with the folder and its
  // names taken; nothing when the walk is to open the folder itself (the worker then never
  // will). Waits while the worker reads.
  std::optional<SysError> Take(sys::Fd& fd, std::shared_ptr<FolderNames>& names);
  // After Take: the destination folder the worker opened, with its mode; false when it did
  // not open one (the walk then makes or opens it itself).
  bool TakeDestination(sys::Fd& fd, mode_t& mode);

 private:
  enum State { kWaiting, kReading, kReady, kTaken };
  std::atomic<int>& count_;
  std::atomic<int> state_{kWaiting};
  sys::Fd fd_;
  SysError error_;
  std::shared_ptr<FolderNames> names_;
  sys::Fd destination_;
  mode_t destinationMode_ = 0;
};

}  // namespace qv

#pragma once
// Files of this process may not grow beyond a size while the object lives: a write past it
// fails (EFBIG) as one on a full disk does, for root as well. SIGXFSZ is ignored meanwhile.
#include <sys/resource.h>

#include <csignal>

namespace qv::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*previous_)(int);
  rlimit saved_{};
};

// A shell command line that runs a program with its files limited to kib KiB ("$@" the
// program and its arguments): for bash -c.
inline const char* kLimitedFilesScript = "trap '' XFSZ; ulimit -f \"$0\"; exec \"$@\"";

}  // namespace qv::test

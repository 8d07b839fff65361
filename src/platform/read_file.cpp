#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/posix_fs.h"

namespace qv {

SysError ReadRegularFile(const QString& path, QByteArray& bytes) {
  bool whole = false;
  return ReadRegularFileStart(path, std::numeric_limits<qint64>::max(), bytes, whole);
}

SysError ReadRegularFileStart(const QString& path, qint64 maxBytes, QByteArray& bytes,
                              bool& whole) {
  bytes.clear();
  whole = false;
  const QByteArray name = QFile::encodeName(path);
  // Non-blocking, so that opening a pipe does not wait for a writer.
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SysError::FromErrno("open");
  struct stat st {};
  SysError err;
  if (::fstat(fd, &st) != 0) {
    err = SysError::FromErrno("fstat");
  } else if (S_ISDIR(st.st_mode)) {
    err = SysError::Of(EISDIR, "open");
  } else if (!S_ISREG(st.st_mode)) {
    err = SysError::Of(EINVAL, "open");
  }
  if (!err) {
    QByteArray data;
    if (st.st_size > 0 && st.st_size < (qint64(1) << 30))
      data.reserve(std::min<qint64>(st.st_size, maxBytes));
    // One byte past the limit tells a file of exactly maxBytes from a longer one.
    const qint64 cap = maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    char chunk[65536];
    for (;;) {
      const qint64 wanted = std::min<qint64>(sizeof chunk, cap - data.size());
      if (wanted <= 0) break;
      const ssize_t n =
          sys::RetryEintr([&] { return ::read(fd, chunk, static_cast<size_t>(wanted)); });
      if (n < 0) {
        err = SysError::FromErrno("read");
        break;
      }
      if (n == 0) {
        whole = true;
        break;
      }
      data.append(chunk, n);
    }
    if (data.size() > maxBytes) data.truncate(maxBytes);
    if (!err) bytes = std::move(data);
  }
  ::close(fd);
  return err;
}

}  // namespace qv

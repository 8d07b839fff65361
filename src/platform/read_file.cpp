#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/posix_fs.h"

namespace qv {

int ReadRegularFile(const QString& path, QByteArray& bytes) {
  bytes.clear();
  const QByteArray name = QFile::encodeName(path);
  // Non-blocking, so that opening a pipe does not wait for a writer.
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  }
  if (!err) {
    QByteArray data;
    if (st.st_size > 0 && st.st_size < (qint64(1) << 30)) data.reserve(st.st_size);
    char chunk[65536];
    for (;;) {
      const ssize_t n = sys::RetryEintr([&] { return ::read(fd, chunk, sizeof chunk); });
      if (n < 0) {
        err = errno;
        break;
      }
      if (n == 0) break;
      data.append(chunk, n);
    }
    if (!err) bytes = std::move(data);
  }
  ::close(fd);
  return err;
}

}  // namespace qv

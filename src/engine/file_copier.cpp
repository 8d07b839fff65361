#include "engine/file_copier.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>

#include "engine/run_pacing.h"
#include "engine/walk_support.h"
#include "util/error_text.h"
#include "util/file_api.h"
#include "util/path_helpers.h"
#include "util/progress_sink.h"
#include "util/pump.h"
#include "util/run_flags.h"
#include "util/temp_name.h"

namespace qv {

namespace {

constexpr int kOpenRetryMs = 1000;
constexpr int kPumpEveryBlocks = 5;

// The one copy buffer, reused for every file.
alignas(4096) char g_buffer[kCopyBlockSize];

qint32 Fail(int err) {
  LastApiError = err != 0 ? err : -1;
  return LastApiError;
}

// Errors that another program holding the file can cause and that may pass by themselves.
bool IsTransientOpenError(int err) {
  return err == EBUSY || err == ETXTBSY || err == EAGAIN || err == EINTR || err == EMFILE ||
         err == ENFILE;
}

// Waits the given time while the user interface keeps running.
void WaitPumping(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    PumpMessages();
    QThread::msleep(10);
  }
}

// One attempt: a descriptor, or -1 with errno set. Only regular files are kept open.
int OpenOnce(const QByteArray& path, int flags, bool sequential) {
  const int fd = ::open(path.constData(), flags, S_IRUSR | S_IWUSR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EOPNOTSUPP;
    return -1;
  }
  if (sequential && (flags & O_ACCMODE) == O_RDONLY && st.st_size > kCopyBlockSize)
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

// Opens with the retry for a busy file. Sets LastApiError.
int OpenWithRetry(const QByteArray& path, int flags, bool sequential) {
  int fd = OpenOnce(path, flags, sequential);
  if (fd < 0 && IsTransientOpenError(errno)) {
    WaitPumping(kOpenRetryMs);
    fd = OpenOnce(path, flags, sequential);
  }
  if (fd < 0) {
    Fail(errno);
    return kInvalidHandle;
  }
  LastApiError = 0;
  return fd;
}

// Reads exactly n bytes unless the file ends or fails first; the count read, or -1.
ssize_t ReadFully(int fd, char* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, buffer + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(done);
}

// Writes all n bytes; false with errno set (ENOSPC when the disk stays full).
bool WriteFully(int fd, const char* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, buffer + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

timespec ToTimespec(qint64 raw) {
  timespec t{};
  if (raw < 0) {
    t.tv_nsec = UTIME_OMIT;
    return t;
  }
  t.tv_sec = static_cast<time_t>(raw / 1000000000);
  t.tv_nsec = static_cast<long>(raw % 1000000000);
  return t;
}

qint64 RawOf(const timespec& t) {
  return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QString Message(const char* prefix, int err, const QString& subject) {
  return QLatin1String(prefix) + QStringLiteral(" (") + ApiErrorText(err != 0 ? err : -1) +
         QStringLiteral("): ") + subject;
}

// ApiErrorMessage with errno set to err first, so that the recorded error is the one meant.
QString ErrorMessage(const char* prefix, int err, const QString& subject) {
  errno = err;
  return ApiErrorMessage(QLatin1String(prefix), subject);
}

// The destination set aside under a temporary name while the new copy is made.
struct SetAside {
  bool active = false;
  QString temp;

  // Moves an existing destination out of the way (or deletes it with replace).
  void Begin(const FileSearchRec& destination, bool replace) {
    if (replace) {
      ApiDeleteFile(destination.FullPath);
      return;
    }
    if (!DestinationExists(destination)) return;
    temp = MakeTempName(FolderOf(destination), QStringLiteral("pt"));
    active = ApiMoveFile(destination.FullPath, temp);
  }

  // The previous destination back under its own name, the partial copy removed.
  void Undo(const FileSearchRec& destination, bool partialCreated) {
    if (!active) return;
    const qint32 saved = LastApiError;
    if (partialCreated) ApiDeleteFile(destination.FullPath);
    ApiMoveFile(temp, destination.FullPath);
    LastApiError = saved;
    active = false;
  }

  // The copy is complete: the previous destination goes.
  void Finish() {
    if (!active) return;
    const qint32 saved = LastApiError;
    ApiDeleteFile(temp);
    LastApiError = saved;
    active = false;
  }

  static bool DestinationExists(const FileSearchRec& d) {
    if (d.Found && !d.Error) return !d.IsFolder;
    if (d.Error && d.ErrorCode == ENOENT) return false;
    return FileExists(d.FullPath);  // a record that does not say: look
  }
};

// A symbolic link is copied as a link: its target text, then its times.
CopyResult CopyLink(const FileSearchRec& source, const FileSearchRec& destination, bool replace,
                    ProgressSink* progress) {
  CopyResult result;
  result.Failed = true;
  const QByteArray from = ApiPath(source.FullPath);
  struct stat st;
  if (::fstatat(AT_FDCWD, from.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISLNK(st.st_mode)) {
    const int err = errno != 0 ? errno : EINVAL;
    Fail(err);
    result.ErrorText = Message("Could Not Open Source File", err, source.FullPath);
    return result;
  }
  QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  ssize_t n;
  for (;;) {
    n = ::readlink(from.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n < 0 || n < target.size() || target.size() >= 65536) break;
    target.resize(target.size() * 2);
  }
  if (n < 0) {
    result.ErrorText = ErrorMessage("Could Not Read Source File", errno, source.FullPath);
    return result;
  }
  target.truncate(n);
  const qint64 size = n;
  if (progress != nullptr) {
    progress->FileCopyProgress(size, 0, 0, size, 0, kCopyBlockSize);
  } else {
    PumpWhenDue();
  }

  SetAside aside;
  aside.Begin(destination, replace);
  const QByteArray to = ApiPath(destination.FullPath);
  if (::symlink(target.constData(), to.constData()) != 0) {
    const int err = errno;
    result.ErrorText = ErrorMessage("Could Not Write Destination File", err, destination.FullPath);
    aside.Undo(destination, false);
    return result;
  }
  if (progress != nullptr) progress->FileCopyProgress(size, size, 0, size, size, kCopyBlockSize);
  result.Failed = false;
  result.BytesCopied = size;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    const int err = errno;
    Fail(err);
    result.ErrorText = Message("Could Not Set Destination File Times", err, destination.FullPath);
    result.Warning = true;
  }
  aside.Finish();
  LastApiError = 0;
  return result;
}

}  // namespace

int ApiCreateFile(const QString& path, int access, int /*share*/, quint32 /*attributes*/,
                  bool create, bool sequential) {
  const bool read = (access & 1) != 0;
  const bool write = (access & 2) != 0;
  int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (write) {
    flags |= (read ? O_RDWR : O_WRONLY) | O_CREAT;
    if (create) flags |= O_TRUNC;
  } else {
    flags |= O_RDONLY;
  }
  return OpenWithRetry(ApiPath(path), flags, sequential);
}

int ApiOpenRead(const QString& path) { return ApiCreateFile(path, 1, 7, kAttrNormal, false, true); }

int ApiOpenWrite(const QString& path) { return ApiCreateFile(path, 2, 1, kAttrNormal, true, true); }

qint32 ApiCloseHandle(int handle) {
  if (handle < 0) return Fail(EBADF);
  if (::close(handle) != 0 && errno != EINTR) return Fail(errno);
  LastApiError = 0;
  return 0;
}

qint32 ApiSetFileTimes(int handle, qint64 /*created*/, qint64 accessed, qint64 written) {
  const timespec times[2] = {ToTimespec(accessed), ToTimespec(written)};
  if (::futimens(handle, times) != 0) return Fail(errno);
  LastApiError = 0;
  return 0;
}

CopyResult ApiCopyFile(const FileSearchRec& source, const FileSearchRec& destination,
                       bool replace, ProgressSink* progress) {
  LastApiError = 0;
  if (source.Kind == kPathFtp || destination.Kind == kPathFtp) return {};
  ProgressSink& sink = Progress();
  sink.DrawStrip(ProgressSink::Strip::Source, SourceStripText(FolderOf(source)));
  sink.DrawStrip(ProgressSink::Strip::Destination, DestinationStripText(FolderOf(destination)));
  sink.DrawStrip(ProgressSink::Strip::FileName,
                 QStringLiteral("檔案名稱：") + GetFileName(source.FullPath));
  return ApiCopyFileData(source, destination, replace, progress);
}

CopyResult ApiCopyFileData(const FileSearchRec& source, const FileSearchRec& destination,
                           bool replace, ProgressSink* progress) {
  CopyResult result;
  result.Failed = true;
  if (CancelBackup) {
    LastApiError = -1;
    result.ErrorText = QStringLiteral("User Abort");
    return result;
  }
  PumpWhenDue();
  if (source.IsLink) return CopyLink(source, destination, replace, progress);
  if (source.IsSpecial) {
    // A fifo, socket or device: opening it could block or have effects of its own.
    Fail(EOPNOTSUPP);
    result.ErrorText = Message("Could Not Open Source File", EOPNOTSUPP, source.FullPath);
    return result;
  }

  const int in = ApiOpenRead(source.FullPath);
  if (in == kInvalidHandle) {
    result.ErrorText = Message("Could Not Open Source File", LastApiError, source.FullPath);
    return result;
  }
  // Size, times and permissions of the data actually copied.
  struct stat st;
  if (::fstat(in, &st) != 0) {
    const int err = errno;
    ::close(in);
    result.ErrorText = ErrorMessage("Could Not Read Source File", err, source.FullPath);
    return result;
  }
  const qint64 size = st.st_size;

  SetAside aside;
  aside.Begin(destination, replace);
  // A name known to be free is created exclusively, so that nothing that appears there in the
  // meantime is overwritten; a link is never written through.
  const bool nameFree = aside.active || replace || !SetAside::DestinationExists(destination);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  flags |= nameFree ? O_EXCL : O_TRUNC;
  const int out = OpenWithRetry(ApiPath(destination.FullPath), flags, false);
  if (out == kInvalidHandle) {
    const qint32 err = LastApiError;
    result.ErrorText = Message("Could Not Open Destination File", err, destination.FullPath);
    ::close(in);
    aside.Undo(destination, false);
    LastApiError = err;
    return result;
  }

  auto abort = [&](QString text) {
    const qint32 err = LastApiError;
    ::close(in);
    ::close(out);
    aside.Undo(destination, true);
    LastApiError = err;
    result.ErrorText = std::move(text);
    return result;
  };
  auto report = [&](qint64 done) {
    if (progress != nullptr) progress->FileCopyProgress(size, done, 0, size, done, kCopyBlockSize);
  };

  const qint64 blocks = size / kCopyBlockSize;
  qint64 done = 0;
  if (progress != nullptr) {
    report(0);
  } else {
    PumpWhenDue();
  }
  for (qint64 copied = 0; copied < blocks;) {
    if (CancelBackup) {
      LastApiError = -1;
      return abort(QStringLiteral("User Abort"));
    }
    const ssize_t r = ReadFully(in, g_buffer, kCopyBlockSize);
    if (r != kCopyBlockSize) {
      const int err = r < 0 ? errno : 0;
      return abort(ErrorMessage("Could Not Read Source File", err, source.FullPath));
    }
    if (!WriteFully(out, g_buffer, kCopyBlockSize))
      return abort(ErrorMessage("Could Not Write Destination File", errno, destination.FullPath));
    ++copied;
    done += kCopyBlockSize;
    if (progress != nullptr) {
      report(done);
    } else if (copied % kPumpEveryBlocks == 0) {
      PumpWhenDue();
    }
  }
  if (done < size) {
    const size_t rest = static_cast<size_t>(size - done);
    const ssize_t r = ReadFully(in, g_buffer, rest);
    if (r != static_cast<ssize_t>(rest)) {
      const int err = r < 0 ? errno : 0;
      return abort(ErrorMessage("Could Not Read Source File", err, source.FullPath));
    }
    if (!WriteFully(out, g_buffer, rest))
      return abort(ErrorMessage("Could Not Write Destination File", errno, destination.FullPath));
    done = size;
    if (progress != nullptr) {
      report(done);
    } else {
      PumpWhenDue();
    }
  }
  ::close(in);

  QString warning;
  if (ApiSetFileTimes(out, -1, RawOf(st.st_atim), RawOf(st.st_mtim)) != 0) {
    warning = Message("Could Not Set Destination File Times", LastApiError, destination.FullPath);
  }
  // The source's permission bits, after data and times; this message replaces a times message.
  if (::fchmod(out, st.st_mode & 07777) != 0) {
    const int err = errno;
    Fail(err);
    warning = Message("Could Not Set Destination File Attributes", err, destination.FullPath);
  }
  // A file system may report a failed write only when the file is closed.
  if (::close(out) != 0 && errno != EINTR) {
    const int err = errno;
    Fail(err);
    const qint32 saved = LastApiError;
    aside.Undo(destination, true);
    LastApiError = saved;
    result.ErrorText = ErrorMessage("Could Not Write Destination File", err, destination.FullPath);
    return result;
  }
  aside.Finish();
  result.Failed = false;
  result.BytesCopied = size;
  if (!warning.isEmpty()) {
    result.Warning = true;
    result.ErrorText = warning;
  }
  LastApiError = 0;
  return result;
}

}  // namespace qv

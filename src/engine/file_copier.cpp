#include "engine/file_copier.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/part_names.h"
#include "engine/walk_support.h"
#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/error_text.h"
#include "util/name_codec.h"
#include "util/progress_sink.h"
#include "util/run_control.h"

namespace qv {

namespace {

// The wait before the one retry of an open that another program's hold made fail.
constexpr auto kOpenRetry = std::chrono::seconds(1);

// The copy buffer of each thread that copies, reused for every file it copies.
alignas(4096) thread_local char g_buffer[kCopyBlockSize];

// The failure err, or -1 for a failure that came without a code (a short read).
SysError Fail(SysError err) { return err ? err : SysError::Of(-1); }

// Errors that another program holding the file can cause and that may pass by themselves.
bool IsTransientOpenError(SysError err) {
  return err == EBUSY || err == ETXTBSY || err == EAGAIN || err == EINTR || err == EMFILE ||
         err == ENFILE;
}

// Keeps the open file fd only when it is a regular file (its status in st), closing it
// otherwise. A file to be read from start to end is announced so.
SysError KeepRegular(sys::Fd& fd, FileStatus& st, bool sequential) {
  const SysResult<FileStatus> status = sys::StatFd(fd.get());
  SysError err = status.error();
  if (!err && !status->IsRegular()) err = SysError::Of(status->IsFolder() ? EISDIR : EOPNOTSUPP);
  if (err) {
    fd = sys::Fd();
    return err;
  }
  st = *status;
  if (sequential && st.size > kCopyBlockSize) sys::AdviseSequential(fd.get());
  return {};
}

// Raw times are nanoseconds since 1970 UTC; a negative value leaves that time as it is. The
// creation time cannot be set here and is ignored.
SysError ApiSetFileTimes(int handle, qint64 /*created*/, qint64 accessed, qint64 written) {
  const auto kept = [](qint64 raw) { return raw < 0 ? sys::kKeepTime : raw; };
  return sys::SetTimesFd(handle, kept(accessed), kept(written));
}

QString Message(const char* prefix, SysError err, const QString& subject) {
  return ApiErrorMessage(QLatin1String(prefix), Fail(err), subject);
}

// A copy that failed with err (-1 when it holds no code), and its message.
CopyResult Failure(const char* prefix, SysError err, const QString& subject) {
  CopyResult result;
  result.Error = Fail(err);
  result.ErrorText = Message(prefix, err, subject);
  return result;
}

// A source that could not be opened (or was no longer there to open).
CopyResult SourceFailure(SysError err, const QString& path) {
  CopyResult result = Failure("Could Not Open Source File", err, path);
  result.SourceGone = err == ENOENT;
  return result;
}

// A copy stopped by the user's cancel.
CopyResult Aborted() {
  CopyResult result;
  result.Error = SysError::Of(-1);
  result.ErrorText = QStringLiteral("User Abort");
  return result;
}

// Where a record's entry is reached: the open folder the record came with and its name, or,
// for a record that has only a path, the folder opened from the path (links in the folder's
// path are followed: it is a path the caller chose) and the last component.
struct EntryAt {
  sys::Fd owned;
  int dirFd = -1;
  QByteArray name;
  SysError error;
};

EntryAt Locate(const FileSearchRec& r) {
  EntryAt e;
  if (r.FolderFd >= 0 && !r.Name.isEmpty()) {
    e.dirFd = r.FolderFd;
    e.name = NameToBytes(r.Name);
    return e;
  }
  const qsizetype slash = r.FullPath.lastIndexOf(QLatin1Char('/'));
  e.name = NameToBytes(QStringView(r.FullPath).mid(slash + 1));
  if (e.name.isEmpty()) {
    e.error = SysError::Of(EISDIR);
    return e;
  }
  e.error = sys::OpenFolderPath(slash < 0 ? QString() : r.FullPath.left(slash + 1), true, e.owned);
  e.dirFd = e.owned.get();
  return e;
}

// A regular file opened for reading inside an open folder into fd, with its status in st.
SysError OpenSourceOnce(int dirFd, const QByteArray& name, FileStatus& st, sys::Fd& fd) {
  SysError err = sys::OpenFileAt(dirFd, name, O_RDONLY | O_NONBLOCK, 0, fd);
  if (!err) err = KeepRegular(fd, st, true);
  return err;
}

// As above, with the retry for a busy file.
SysError OpenSource(int dirFd, const QByteArray& name, FileStatus& st, sys::Fd& fd) {
  SysError err = OpenSourceOnce(dirFd, name, st, fd);
  if (err && IsTransientOpenError(err)) {
    std::this_thread::sleep_for(kOpenRetry);
    err = OpenSourceOnce(dirFd, name, st, fd);
  }
  return err;
}

// Whether an entry stands under the destination's name: the record's word, or not known for
// a record in an open folder that was not looked up.
enum class Presence { Absent, Present, Unknown };
Presence DestinationExists(const FileSearchRec& d) {
  if (d.Found && !d.Error) return Presence::Present;
  if (d.Error == ENOENT) return Presence::Absent;
  if (!d.Error && d.FolderFd >= 0 && !d.Name.isEmpty()) return Presence::Unknown;
  // A path that does not say.
  return FileExists(d.FullPath) || FolderExists(d.FullPath) ? Presence::Present : Presence::Absent;
}

// The new copy under a partial-copy name in the destination folder. It takes the real name
// only when complete (Commit); otherwise it goes when this object goes. The previous file
// keeps its name until then, so a failure, a cancel or a kill never loses it.
// Where the real name is free, the copy is a file without any name until complete (where the
// file system has such files): naming it then is one step, and a kill leaves nothing at all.
class PartialCopy {
 public:
  explicit PartialCopy(int dirFd) : dirFd_(dirFd), name_(MakePartName()) {}
  ~PartialCopy() {
    if (made_) sys::UnlinkAt(dirFd_, name_);
  }
  PartialCopy(const PartialCopy&) = delete;
  PartialCopy& operator=(const PartialCopy&) = delete;

  // Creates the file. Only the owner can read it while it is written. nameFree: nothing
  // stands under the real name.
  SysError Create(sys::Fd& out, bool nameFree) {
    if (nameFree) {
      const SysError err = sys::OpenAnonymousFileAt(dirFd_, 0600, out);
      anonymous_ = err.ok();
      if (err != EOPNOTSUPP) return err;
    }
    const SysError err = sys::OpenFileAt(dirFd_, name_, O_WRONLY | O_CREAT | O_EXCL, 0600, out);
    made_ = err.ok();
    return err;
  }
  // True for a file without a name: it is named (CommitOpen) before its descriptor closes.
  bool anonymous() const { return anonymous_; }
  // Names the file without a name, open as fd; an entry that appeared there meanwhile is
  // never replaced.
  SysError CommitOpen(int fd, const QByteArray& realName) {
    return sys::LinkFdAt(fd, dirFd_, realName);
  }
  // Creates a link with the target text.
  SysError CreateLink(const QByteArray& target) {
    const SysError err = sys::MakeLinkAt(target, dirFd_, name_);
    made_ = err.ok();
    return err;
  }
  const QByteArray& name() const { return name_; }
  // Gives the file without a name, open as fd, the partial-copy name and then the real one,
  // replacing what stands there (never a folder).
  SysError CommitOpenOver(int fd, const QByteArray& realName) {
    if (const SysError err = sys::LinkFdAt(fd, dirFd_, name_)) return err;
    made_ = true;
    return Commit(realName, true);
  }
  // Renames the copy to its real name; an entry that appeared there meanwhile is never
  // replaced when the name was free.
  SysError Commit(const QByteArray& realName, bool replace) {
    const SysError err = sys::RenameAt(dirFd_, name_, dirFd_, realName, !replace);
    if (err.ok()) made_ = false;
    return err;
  }

 private:
  int dirFd_;
  QByteArray name_;
  bool made_ = false;
  bool anonymous_ = false;
};

// A symbolic link is copied as a link: its target text, then its times.
CopyResult CopyLink(const FileSearchRec& source, const FileSearchRec& destination, bool replace,
                    ProgressSink* progress) {
  const EntryAt from = Locate(source);
  SysResult<FileStatus> st = from.error;
  if (from.error.ok()) st = sys::StatAt(from.dirFd, from.name);
  SysError err = st.error();
  if (!err && !st->IsLink()) err = SysError::Of(EINVAL);
  if (err) return SourceFailure(err, source.FullPath);
  QByteArray target;
  if (const SysError readErr = sys::ReadLinkAt(from.dirFd, from.name, target))
    return Failure("Could Not Read Source File", readErr, source.FullPath);
  const qint64 size = target.size();
  if (progress != nullptr) progress->FileCopyProgress(size, 0, 0, size, 0, kCopyBlockSize);

  const EntryAt to = Locate(destination);
  if (to.error || (destination.Found && destination.IsFolder)) {
    const SysError openErr = to.error ? to.error : SysError::Of(EISDIR);
    return Failure("Could Not Write Destination File", openErr, destination.FullPath);
  }
  PartialCopy part(to.dirFd);
  if (const SysError linkErr = part.CreateLink(target))
    return Failure("Could Not Write Destination File", linkErr, destination.FullPath);
  const SysError timesErr = sys::SetTimesAt(to.dirFd, part.name(), st->accessedNs, st->modifiedNs);
  if (const SysError commitErr =
          part.Commit(to.name, replace || DestinationExists(destination) != Presence::Absent))
    return Failure("Could Not Write Destination File", commitErr, destination.FullPath);
  if (progress != nullptr) progress->FileCopyProgress(size, size, 0, size, size, kCopyBlockSize);
  CopyResult result;
  result.BytesCopied = size;
  if (timesErr) {
    result.ErrorText =
        Message("Could Not Set Destination File Times", timesErr, destination.FullPath);
    result.Warning = true;
  }
  return result;
}

// The data of in into out in blocks, with a progress report after each and the cancel tested
// before each; the failure, if any.
std::optional<CopyResult> CopyBlocks(int in, int out, qint64 size, ProgressSink* progress,
                                     const CancelFlag* cancel, const FileSearchRec& source,
                                     const FileSearchRec& destination) {
  auto report = [&](qint64 done) {
    if (progress != nullptr) progress->FileCopyProgress(size, done, 0, size, done, kCopyBlockSize);
  };
  const qint64 blocks = size / kCopyBlockSize;
  qint64 done = 0;
  report(0);
  for (qint64 copied = 0; copied <= blocks; ++copied) {
    const size_t want =
        copied < blocks ? static_cast<size_t>(kCopyBlockSize) : static_cast<size_t>(size - done);
    if (want == 0) break;
    if (cancel != nullptr && *cancel) return Aborted();
    const SysResult<size_t> r = sys::ReadUpTo(in, g_buffer, want);
    if (!r.ok() || *r != want)
      return Failure("Could Not Read Source File", r.error(), source.FullPath);
    if (const SysError err = sys::WriteAll(out, g_buffer, want))
      return Failure("Could Not Write Destination File", err, destination.FullPath);
    done += static_cast<qint64>(want);
    report(done);
  }
  return std::nullopt;
}

// The source's times, then its permission bits, onto the copy; the warning text of what could
// not be set (a permissions message replaces a times message), or none.
QString CopyTimesAndMode(int out, const FileStatus& st, const FileSearchRec& destination) {
  QString warning;
  if (const SysError timesError = ApiSetFileTimes(out, -1, st.accessedNs, st.modifiedNs))
    warning = Message("Could Not Set Destination File Times", timesError, destination.FullPath);
  if (const SysError err = sys::ChmodFd(out, st.Permissions()))
    warning = Message("Could Not Set Destination File Attributes", err, destination.FullPath);
  return warning;
}

// Closes the complete copy and gives it the destination's name; the failure, if any (the
// copy is then gone and a previous file keeps its name).
std::optional<CopyResult> NameTheCopy(PartialCopy& part, sys::Fd out, const EntryAt& to,
                                      bool existed, bool mayReplace,
                                      const FileSearchRec& destination) {
  if (part.anonymous()) {
    // Named while open; a write that the close reports failed takes the name away again.
    SysError err = part.CommitOpen(out.get(), to.name);
    if (err == EEXIST && mayReplace) err = part.CommitOpenOver(out.get(), to.name);
    if (err) return Failure("Could Not Write Destination File", err, destination.FullPath);
    if (const SysError err = sys::CloseReporting(out.Release())) {
      sys::UnlinkAt(to.dirFd, to.name);
      return Failure("Could Not Write Destination File", err, destination.FullPath);
    }
  } else {
    // A file system may report a failed write only when the file is closed.
    if (const SysError err = sys::CloseReporting(out.Release()))
      return Failure("Could Not Write Destination File", err, destination.FullPath);
    if (const SysError err = part.Commit(to.name, existed || mayReplace))
      return Failure("Could Not Write Destination File", err, destination.FullPath);
  }
  return std::nullopt;
}

}  // namespace

CopyResult ApiCopyFile(const FileSearchRec& source, const FileSearchRec& destination, bool replace,
                       ProgressSink* progress, const CancelFlag* cancel) {
  // A copy that is not attempted shows nothing either.
  if (source.Kind == kPathFtp || destination.Kind == kPathFtp) return {};
  ProgressSink& sink = Progress();
  sink.DrawStrip(ProgressSink::Strip::Source, SourceStripText(FolderOf(source)));
  sink.DrawStrip(ProgressSink::Strip::Destination, DestinationStripText(FolderOf(destination)));
  sink.DrawStrip(ProgressSink::Strip::FileName,
                 QStringLiteral("檔案名稱：") + GetFileName(source.FullPath));
  return ApiCopyFileData(source, destination, replace, progress, cancel);
}

CopyResult ApiCopyFileData(const FileSearchRec& source, const FileSearchRec& destination,
                           bool replace, ProgressSink* progress, const CancelFlag* cancel) {
  if (source.Kind == kPathFtp || destination.Kind == kPathFtp) return {};
  if (cancel != nullptr && *cancel) return Aborted();
  if (source.IsLink) return CopyLink(source, destination, replace, progress);
  if (source.IsSpecial) {
    // A fifo, socket or device: opening it could block or have effects of its own.
    return Failure("Could Not Open Source File", SysError::Of(EOPNOTSUPP), source.FullPath);
  }

  const EntryAt from = Locate(source);
  if (from.error) return Failure("Could Not Open Source File", from.error, source.FullPath);
  // Size, times and permissions of the data actually copied: those of the open file.
  FileStatus st;
  sys::Fd in;
  if (const SysError openError = OpenSource(from.dirFd, from.name, st, in))
    return SourceFailure(openError, source.FullPath);
  const qint64 size = st.size;

  // A folder in the way is never replaced by a file.
  const EntryAt to = Locate(destination);
  const SysError openErr = to.error                                    ? to.error
                           : destination.Found && destination.IsFolder ? SysError::Of(EISDIR)
                                                                       : SysError();
  const Presence there = DestinationExists(destination);
  const bool existed = replace || there == Presence::Present;
  const bool mayReplace = replace || there == Presence::Unknown;
  PartialCopy part(to.dirFd);
  sys::Fd out;
  if (const SysError err = openErr ? openErr : part.Create(out, !existed))
    return Failure("Could Not Open Destination File", err, destination.FullPath);

  if (auto failed = CopyBlocks(in.get(), out.get(), size, progress, cancel, source, destination))
    return *failed;
  const QString warning = CopyTimesAndMode(out.get(), st, destination);
  if (auto failed = NameTheCopy(part, std::move(out), to, existed, mayReplace, destination))
    return *failed;
  CopyResult result;
  result.BytesCopied = size;
  if (!warning.isEmpty()) {
    result.Warning = true;
    result.ErrorText = warning;
  }
  return result;
}

}  // namespace qv

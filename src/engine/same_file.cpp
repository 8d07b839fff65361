/*
 * Fills a record from one look at a path, and decides from two such records whether a file can
 * stay uncopied. Both lookups end in LookUpEntryAt, which sets the outcome fields on success and
 * on failure alike, so a record can be reused for the next file. IsSameFile then works from the
 * records alone and does not touch the disk.
 */
#include "engine/same_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"
#include "util/text_copy.h"

namespace qv {

namespace {

constexpr qint64 kNanosPerSecond = 1000000000;

// The local calendar day of a raw time as one ordered number.
qint64 LocalDay(qint64 raw) {
  qint64 seconds = raw / kNanosPerSecond;
  // Division rounds toward zero, so a time before 1970 needs one second less: raw -1 gives 0 with
  // remainder -1 and becomes second -1.
  if (raw % kNanosPerSecond < 0) --seconds;
  const time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (localtime_r(&t, &local) == nullptr) return seconds / 86400;
  // Nine bits hold tm_yday (0 to 365), so a later year outweighs any day: 1 January 2024 gives 124
  // * 512 + 0 = 63488, above 123 * 512 + 364 = 63340 for 31 December 2023.
  return (static_cast<qint64>(local.tm_year) << 9) + local.tm_yday;
}

QString ReadLinkText(int folderFd, const QByteArray& path) {
  QByteArray target;
  if (sys::ReadLinkAt(folderFd, path, target) != 0) return {};
  return NameFromBytes(target);
}

}  // namespace

bool IsSameFile(const FileSearchRec& source, const FileSearchRec& destination, bool changedOnly) {
  if (!changedOnly) return false;
  if (source.Error) return true;
  if (destination.Error || !destination.Found) return false;
  if (source.IsLink || destination.IsLink)
    return source.IsLink && destination.IsLink && source.LinkTarget == destination.LinkTarget;
  // A folder or a fifo where the file should be is never the file.
  if (destination.IsFolder || destination.IsSpecial || source.IsSpecial) return false;
  const qint64 s = source.Written.Raw;
  const qint64 d = destination.Written.Raw;
  if (s > d) {
    // Tested before the one-second tolerance: a source only 0.3 seconds newer is still copied when
    // midnight lies between the two times.
    if (LocalDay(s) > LocalDay(d)) return false;
    if (s - d > kNanosPerSecond) return false;
  }
  // A source older than its destination gets here too, and counts as the same when the sizes
  // match.
  return source.Size == destination.Size;
}

void LookUpEntry(const QString& path, const QString& folder, qint32 kind, FileSearchRec& r) {
  LookUpEntryAt(AT_FDCWD, path, path, folder, kind, r);
}

void LookUpEntryAt(int folderFd, const QString& name, const QString& path, const QString& folder,
                   qint32 kind, FileSearchRec& r) {
  CopyTextInto(r.FullPath, path);
  CopyTextInto(r.Folder, folder);
  r.Kind = kind;
  r.FolderFd = folderFd == AT_FDCWD ? -1 : folderFd;
  if (folderFd == AT_FDCWD)
    r.Name = GetFileName(path);
  else
    CopyTextInto(r.Name, name);
  const QByteArray p = ApiPath(folderFd == AT_FDCWD ? path : name);
  const SysResult<FileStatus> st = sys::StatAt(folderFd, p);
  if (!st.ok()) {
    r.Error = st.error();
    r.Found = false;
    r.IsFolder = r.IsFile = r.IsLink = r.IsSpecial = false;
    r.Mode = 0;
    r.Size = -1;
    r.Written = FileTimeRec{};
    if (!r.LinkTarget.isEmpty()) r.LinkTarget.clear();
    return;
  }
  r.Error = SysError();
  r.Found = true;
  r.Mode = st->mode;
  r.IsFolder = st->IsFolder();
  r.IsFile = !r.IsFolder;
  r.IsLink = st->IsLink();
  r.IsSpecial = !r.IsFolder && !r.IsLink && !st->IsRegular();
  r.Size = r.IsFolder ? 0 : st->size;
  r.Written.Raw = st->modifiedNs;
  r.Written.Invalid = false;
  if (r.IsLink) {
    r.LinkTarget = ReadLinkText(folderFd, p);
  } else if (!r.LinkTarget.isEmpty()) {
    r.LinkTarget.clear();
  }
}

}  // namespace qv

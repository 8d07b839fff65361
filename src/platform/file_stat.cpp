/*
 * Turns the kernel's status of one directory entry into the fields of a search record. StatInto
 * gets the status from ReadStatus, by statx or by fstatat where statx is not available, and
 * derives type flags, attributes, sizes, link target and times from it. SetFileTime checks a time
 * stamp's range before WallValue turns it into date values, one for UTC and one for local time.
 * The only state kept between calls is the flag that remembers a missing statx.
 */
#include "platform/file_stat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "util/name_codec.h"

namespace qv::detail {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kEpochOffsetDays = 25569;  // 1899-12-30 to 1970-01-01
// Seconds since 1970 of 0100-01-01 00:00 and 10000-01-01 00:00: the range of dates.
constexpr qint64 kFirstSecond = -59011459200;
constexpr qint64 kEndSecond = 253402300800;
// Nanoseconds since 1970 must fit 64 bits.
constexpr qint64 kRawLimitSeconds = 9223372035;

// The date value of a wall-clock time given as seconds since 1970 (no zone applied).
DateValue WallValue(qint64 seconds, quint32 nanoseconds) {
  // Noon on 1970-01-01 is 43200 seconds, which gives 25569.5 here.
  const qint64 since1899 = seconds + kEpochOffsetDays * kSecondsPerDay;
  if (since1899 >= 0) {
    return static_cast<double>(since1899) / kSecondsPerDay +
           static_cast<double>(nanoseconds) / (kSecondsPerDay * 1e9);
  }
  // Before 1899-12-30 the value's fraction runs the other way; let the date type do it.
  qint64 days = since1899 / kSecondsPerDay;
  qint64 rest = since1899 % kSecondsPerDay;
  // Division truncates toward zero, so one second before 1899-12-30 gives day 0, rest -1; this
  // makes it day -1, rest 86399.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const QTime t =
      QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest * 1000 + nanoseconds / 1000000));
  return ToDateValue(QDate(1899, 12, 30).addDays(days), t);
}

void FillLink(int dirFd, const char* name, qint64 size, FileSearchRec& record) {
  // The extra byte lets a complete read end below the buffer size: a 10-byte target reads 10 of
  // 11.
  qsizetype capacity = size > 0 && size < 65536 ? size + 1 : 256;
  QByteArray buf;
  for (;;) {
    buf.resize(capacity);
    const ssize_t n = readlinkat(dirFd, name, buf.data(), static_cast<size_t>(buf.size()));
    if (n < 0) {
      record.LinkTarget.clear();
      return;
    }
    // A full buffer may hold a cut-off target, so it is read again with four times the room, until
    // the capacity reaches 65536.
    if (n < buf.size() || capacity >= 65536) {
      buf.truncate(n);
      break;
    }
    capacity *= 4;
  }
  record.LinkTarget = NameFromBytes(buf);
}

struct Status {
  quint32 mode = 0;
  qint64 size = 0;
  qint64 aSec = 0, mSec = 0, bSec = 0;
  quint32 aNsec = 0, mNsec = 0, bNsec = 0;
  bool hasBirth = false;
};

SysError ReadStatus(int dirFd, const char* name, Status& s) {
#ifdef STATX_BTIME
  // Shared by all threads; relaxed order is enough because the flag guards no other data.
  static std::atomic<bool> haveStatx{true};
  if (haveStatx.load(std::memory_order_relaxed)) {
    struct statx x;
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
              STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME,
              &x) == 0) {
      s.mode = x.stx_mode;
      s.size = static_cast<qint64>(x.stx_size);
      s.aSec = x.stx_atime.tv_sec;
      s.aNsec = x.stx_atime.tv_nsec;
      s.mSec = x.stx_mtime.tv_sec;
      s.mNsec = x.stx_mtime.tv_nsec;
      s.hasBirth = (x.stx_mask & STATX_BTIME) != 0;
      if (s.hasBirth) {
        s.bSec = x.stx_btime.tv_sec;
        s.bNsec = x.stx_btime.tv_nsec;
      }
      return {};
    }
    // Other errors concern the entry itself, so fstatat is tried only when the call does not
    // exist.
    if (errno != ENOSYS) return SysError::FromErrno("statx");
    haveStatx.store(false, std::memory_order_relaxed);
  }
#endif
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return SysError::FromErrno("fstatat");
  s.mode = st.st_mode;
  s.size = st.st_size;
  s.aSec = st.st_atim.tv_sec;
  s.aNsec = static_cast<quint32>(st.st_atim.tv_nsec);
  s.mSec = st.st_mtim.tv_sec;
  s.mNsec = static_cast<quint32>(st.st_mtim.tv_nsec);
  s.hasBirth = false;
  return {};
}

}  // namespace

quint32 AttributesOf(quint32 mode, bool hidden) {
  quint32 a = 0;
  if (S_ISDIR(mode)) {
    a |= kAttrDirectory;
  } else if (S_ISREG(mode)) {
    a |= kAttrArchive;
  } else if (S_ISLNK(mode)) {
    a |= kAttrArchive | kAttrReparsePoint;
  }
  // A link's own permission bits say nothing about write access, so links never get the read-only
  // bit.
  if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  if (hidden) a |= kAttrHidden;
  // A hidden folder without owner write permission gives 16 + 1 + 2 = 19; a writable fifo that is
  // not hidden gives 128.
  return a == 0 ? kAttrNormal : a;
}

void SetFileTime(FileTimeRec& time, qint64 seconds, quint32 nanoseconds) {
  if (nanoseconds >= 1000000000u || seconds < kFirstSecond || seconds >= kEndSecond ||
      seconds > kRawLimitSeconds || seconds < -kRawLimitSeconds) {
    time = FileTimeRec{};
    return;
  }
  // Cannot overflow: the largest accepted input gives 9223372035999999999, below the 64-bit
  // maximum of 9223372036854775807.
  time.Raw = seconds * 1000000000 + nanoseconds;
  time.Utc = WallValue(seconds, nanoseconds);
  struct tm local;
  const time_t t = static_cast<time_t>(seconds);
  // On failure Raw and Utc stay filled although the stamp is marked invalid.
  if (localtime_r(&t, &local) == nullptr) {
    time.Invalid = true;
    time.Local = 0;
    return;
  }
  const qint64 wall = seconds + local.tm_gmtoff;
  if (wall < kFirstSecond || wall >= kEndSecond) {
    time.Invalid = true;
    time.Local = 0;
    return;
  }
  time.Local = WallValue(wall, nanoseconds);
  time.Invalid = false;
}

// Leaves the names and folder alone, since the enumeration sets them before it calls this.
void ClearEntry(FileSearchRec& r) {
  r.Found = false;
  r.Attributes = 0;
  r.IsFolder = r.IsFile = r.IsLink = r.IsSpecial = false;
  r.LinkTarget.clear();
  r.Mode = 0;
  r.Created = r.Accessed = r.Written = FileTimeRec{};
  r.Size = r.AllocSize = -1;
}

SysError StatInto(int dirFd, const char* name, FileSearchRec& r) {
  Status s;
  if (const SysError err = ReadStatus(dirFd, name, s)) return err;
  const bool hidden = r.Name.startsWith(QLatin1Char('.')) && r.Name != QLatin1String(".") &&
                      r.Name != QLatin1String("..");
  r.Mode = s.mode;
  r.Attributes = AttributesOf(s.mode, hidden);
  r.IsFolder = S_ISDIR(s.mode);
  r.IsFile = !r.IsFolder;
  r.IsLink = S_ISLNK(s.mode);
  r.IsSpecial = !r.IsFolder && !r.IsLink && !S_ISREG(s.mode);
  r.Size = r.IsFolder ? 0 : s.size;
  r.AllocSize = r.Size;
  if (r.IsLink) {
    // The record is reused from entry to entry, so a former link's target must not remain on a
    // non-link.
    FillLink(dirFd, name, s.size, r);
  } else if (!r.LinkTarget.isEmpty()) {
    r.LinkTarget.clear();
  }
  SetFileTime(r.Accessed, s.aSec, s.aNsec);
  SetFileTime(r.Written, s.mSec, s.mNsec);
  if (s.hasBirth) {
    SetFileTime(r.Created, s.bSec, s.bNsec);
  } else {
    r.Created = FileTimeRec{};
  }
  return {};
}

}  // namespace qv::detail

/*
 * Finds out what kind of archive a file is, and lists or tests archives by running the 7-Zip
 * program. CheckArchive looks for a signature in the first bytes and only then asks
 * SharedArchiveListing, which tries the direct header reader before ListArchive. The last usable
 * listing stays in a single cache entry tied to the file's identity on disk, so later calls for
 * the same unchanged file can reuse it.
 */
#include "archive/seven_zip.h"

#include <fcntl.h>

#include <QFile>

#include "archive/seven_zip_header.h"
#include "archive/seven_zip_locator.h"
#include "archive/seven_zip_runner.h"
#include "platform/file_status.h"
#include "platform/own_files.h"
#include "platform/posix_fs.h"

namespace qv {
namespace {

// An archive's identity on disk (the program follows links, so this does too): a listing
// read for it holds as long as none of these changes.
struct FileIdentity {
  FileId id;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  qint64 changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const QString& path) {
  const SysResult<FileStatus> st = sys::StatPath(QFile::encodeName(path), true);
  if (!st.ok() || !st->IsRegular()) return std::nullopt;
  // The braces fill the fields by position, so this order must follow the declaration: size and
  // both times share one type, and a swap would still compile.
  return FileIdentity{st->id, st->size, st->modifiedNs, st->changedNs};
}

struct CachedListing {
  QString path;
  FileIdentity identity;
  std::shared_ptr<const ArchiveListing> listing;
};
CachedListing& Cache() {
  static CachedListing cache;
  return cache;
}

bool StartsWith7zSignature(const QString& path) {
  return ReadFileStart(path, 6) == QByteArray("7z\xBC\xAF\x27\x1C", 6);
}

constexpr qsizetype kSmallHeader = 256;
constexpr qsizetype kExecutableHeader = 262144;

// A regular file opened for reading without following a link or waiting on a device.
sys::Fd OpenRegularFile(const QString& path, FileStatus& st) {
  sys::Fd fd;
  if (sys::OpenPath(QFile::encodeName(path), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0,
                    fd) != 0)
    return sys::Fd();
  // The type is checked on the open descriptor, not the path, so the file checked is the file read
  // even if the path is replaced meanwhile.
  const SysResult<FileStatus> opened = sys::StatFd(fd.get());
  if (!opened.ok() || !opened->IsRegular()) return sys::Fd();
  st = *opened;
  return fd;
}

bool IsExecutable(int fd, const FileStatus& st) {
  // An execute bit settles it without a read. Otherwise the byte count guards short files: MZ
  // needs two bytes, ELF four.
  if (st.mode & kModeAnyExecute) return true;
  char magic[4] = {};
  size_t n = 0;
  if (sys::ReadAt(fd, 0, magic, sizeof magic, n) != 0) return false;
  if (n >= 4 && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F')
    return true;
  return n >= 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// The second route to a file: the file can be opened and one byte read.
bool TryReadFile(const QString& path, qint64& length) {
  const SysResult<FileStatus> st = sys::StatPath(QFile::encodeName(path), false);
  if (!st.ok() || !st->IsRegular()) return false;
  const std::optional<qint64> size = ReadableFileSize(path);
  if (!size) return false;
  length = *size;
  return true;
}

// The first bytes of a file into buffer (256 bytes, or 262,144 for an executable, of which
// 255 resp. 262,143 are read); nullopt when the file can be read, else what it is.
std::optional<ArchiveKind> ReadHeader(const QString& path, QByteArray& buffer) {
  buffer.clear();
  FileStatus st;
  const sys::Fd fd = OpenRegularFile(path, st);
  if (fd.get() < 0) {
    qint64 length = 0;
    if (!TryReadFile(path, length)) return ArchiveKind::Unreadable;
    if (length == 0) return ArchiveKind::Empty;
    buffer = QByteArray(LooksExecutable(path) ? kExecutableHeader : kSmallHeader, '\0');
    return std::nullopt;
  }
  if (st.size == 0) return ArchiveKind::Empty;
  buffer = QByteArray(IsExecutable(fd.get(), st) ? kExecutableHeader : kSmallHeader, '\0');
  size_t done = 0;
  // The buffer is zero-filled and one byte longer than the read, so a 10-byte file still yields
  // 256 bytes, with zeros after its own ten.
  if (sys::ReadAt(fd.get(), 0, buffer.data(), size_t(buffer.size() - 1), done) != 0) {
    buffer.clear();
    return ArchiveKind::Unreadable;
  }
  return std::nullopt;
}

bool HasArchiveSignature(const QByteArray& buffer) {
  // The explicit length keeps the closing zero byte as part of the pattern. The whole buffer is
  // searched because a self-extracting archive has program code before its signature.
  static const QByteArray k7z("7z\xBC\xAF\x27\x1C\x00", 7);
  static const QByteArray kZip("PK\x03\x04", 4);
  return buffer.contains(k7z) || buffer.contains(kZip);
}

}  // namespace

std::shared_ptr<const ArchiveListing> SharedArchiveListing(const QString& archivePath,
                                                           const std::optional<QString>& password) {
  const QString path = AbsolutePath(archivePath);
  const std::optional<FileIdentity> before = IdentityOf(path);
  CachedListing& cache = Cache();
  // A listing that stopped at encrypted headers serves only callers without a password; with one,
  // the archive is read again, since the password may open it.
  if (before && cache.listing && cache.path == path && cache.identity == *before &&
      (cache.listing->opened || !password))
    return cache.listing;
  std::optional<ArchiveListing> own = ReadSevenZipHeader(path);
  ArchiveListing read = own ? std::move(*own) : ListArchive(archivePath);
  // If the password fails too, the locked listing is kept, so CheckArchive can still see
  // headersEncrypted.
  if (!read.opened && read.headersEncrypted && password) {
    ArchiveListing opened = ListArchive(archivePath, password);
    if (opened.opened) read = std::move(opened);
  }
  auto listing = std::make_shared<const ArchiveListing>(std::move(read));
  const std::optional<FileIdentity> after = IdentityOf(path);
  // A file that changed during the read gets no cache entry, as its listing may not match what is
  // on disk now. A listing neither opened nor locked is not kept either, so the next call tries
  // again.
  if (before && after && *before == *after && (listing->opened || listing->headersEncrypted))
    cache = CachedListing{path, *before, listing};
  else
    cache = CachedListing{};
  return listing;
}

void ForgetArchiveListing() { Cache() = CachedListing{}; }

ArchiveListing ListArchive(const QString& archivePath, const std::optional<QString>& password,
                           const CancelFlag* cancel) {
  if (archivePath.isEmpty()) return {};
  TechnicalListingReader reader;
  SevenZipOptions o;
  o.operation = SevenZipOperation::List;
  o.archive = archivePath;
  o.password = password;
  o.cancel = cancel;
  o.onOutput = [&reader](const QByteArray& piece) { reader.AddOutput(piece); };
  const SevenZipResult r = RunSevenZip(o);
  ArchiveListing listing = reader.Finish();
  // After a stopped run the parsed entries may be partial, so an empty listing is returned. A
  // failure with an exit code of 0 or more keeps what was parsed, which lets a report of encrypted
  // headers reach SharedArchiveListing.
  if (r.status == SevenZipStatus::Missing || r.status == SevenZipStatus::Stopped ||
      (r.status == SevenZipStatus::Failed && r.exitCode < 0))
    return {};
  return listing;
}

bool TestArchive(const QString& archivePath, const QString& password, const CancelFlag* cancel) {
  SevenZipOptions o;
  o.operation = SevenZipOperation::Test;
  o.archive = archivePath;
  o.password = password;
  o.cancel = cancel;
  o.outputLimit = 0;
  return RunSevenZip(o).ok();
}

bool LooksExecutable(const QString& path) {
  FileStatus st;
  const sys::Fd fd = OpenRegularFile(path, st);
  return fd.get() >= 0 && IsExecutable(fd.get(), st);
}

ArchiveKind CheckArchive(const QString& path, const std::optional<QString>& password) {
  QByteArray buffer;
  if (const std::optional<ArchiveKind> unread = ReadHeader(path, buffer)) return *unread;
  // The signature bytes can occur by chance in other data, so they only justify running the
  // listing; the listed type decides.
  if (!SevenZipAvailable() || !HasArchiveSignature(buffer)) return ArchiveKind::None;
  const std::shared_ptr<const ArchiveListing> listing = SharedArchiveListing(path, password);
  if (listing->opened) {
    if (listing->type.compare(QLatin1String("7z"), Qt::CaseInsensitive) == 0)
      return ArchiveKind::SevenZip;
    // Bit 0 of byte 6 is the encryption flag of a ZIP local header at the start of the file: 0x09
    // there gives EncryptedZip, 0x08 gives Zip.
    if (listing->type.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0)
      return buffer.size() > 6 && (buffer[6] & 1) ? ArchiveKind::EncryptedZip : ArchiveKind::Zip;
    return ArchiveKind::None;
  }
  // Only 7z archives hide their headers behind the password.
  if (listing->headersEncrypted && StartsWith7zSignature(path)) return ArchiveKind::SevenZip;
  return ArchiveKind::None;
}

}  // namespace qv

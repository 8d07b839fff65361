/*
 * Turns a command's parts into an archiver call, tells by header bytes and the library's answer
 * whether a file is an archive, and lists an archive's entries as texts. The binding zip_ does the
 * archiver's work and reports back through callbacks set in the constructor. A listing resets
 * cursor_ and sizes table_ first, then the per-entry callback fills one row after another.
 * CheckFile comes before the library's own look at a file, and the counting and folder queries
 * stop there unless it names a 7z or ZIP kind.
 */
#include "archive/archive_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "archive/command_line.h"
#include "archive/seven_zip_locator.h"
#include "platform/own_files.h"
#include "platform/posix_fs.h"

namespace qv {
namespace {

constexpr qsizetype kSmallHeader = 256;
// A self-extracting archive has program code ahead of its signature, so an executable gets a far
// longer look than the 256 bytes of other files.
constexpr qsizetype kExecutableHeader = 262144;
constexpr qint32 kMaxBufferSize = 1 << 24;

// A regular file opened for reading without following a link or waiting on a device.
sys::Fd OpenRegularFile(const QString& path, struct stat& st) {
  sys::Fd fd;
  // The type is tested on the open descriptor, so the file tested is the one read later.
  // O_NONBLOCK keeps the open from hanging on a FIFO with no writer.
  if (sys::OpenPath(QFile::encodeName(path), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0,
                    fd) != 0 ||
      sys::StatFd(fd.get(), st) != 0 || !S_ISREG(st.st_mode))
    return sys::Fd();
  return fd;
}

// Reads up to count bytes from offset 0; false on a read error.
bool ReadFully(int fd, char* data, qsizetype count) {
  size_t done = 0;
  return sys::ReadAt(fd, 0, data, size_t(count), done) == 0;
}

bool IsExecutable(int fd, const struct stat& st) {
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
  char magic[4] = {};
  size_t n = 0;
  if (sys::ReadAt(fd, 0, magic, sizeof magic, n) != 0) return false;
  if (n >= 4 && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F')
    return true;
  // Checked against the bytes really read, so a file of two or three bytes can still match.
  return n >= 2 && magic[0] == 'M' && magic[1] == 'Z';
}

// The second route to a file: the file can be opened and one byte read.
bool TryReadFile(const QString& path, qint64& length) {
  struct stat st;
  if (sys::StatPath(QFile::encodeName(path), false, st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::optional<qint64> size = ReadableFileSize(path);
  if (!size) return false;
  length = *size;
  return true;
}

}  // namespace

ClsArc::ClsArc() {
  zip_.onFindArchive = [this] {
    if (onFindArchive) onFindArchive();
  };
  // Listeners get the index of the row just filled. With the cursor outside the table nothing is
  // stored and the cursor stays, but the event is still passed on.
  zip_.onOpenArchive = [this](qint32& /*count*/) {
    const qint32 index = cursor_;
    if (cursor_ >= 0 && std::size_t(cursor_) < table_.size()) {
      Element& e = table_[std::size_t(cursor_)];
      // The field order must match the numbers that FileName() to FileAttr() in the header pass to
      // Text().
      e[0] = zip_.FileName();
      e[1] = zip_.FileSize();
      e[2] = DosDateTimeText(zip_.FileDate(), zip_.FILETIME());
      e[3] = zip_.FileCompSize();
      e[4] = zip_.FileRatio();
      e[5] = zip_.FileType();
      e[6] = zip_.FileCRC();
      e[7] = zip_.FileAttr();
      ++cursor_;
    }
    if (onOpenArchive) onOpenArchive(index);
  };
  zip_.onCloseArchive = [this] {
    if (onCloseArchive) onCloseArchive();
  };
}

QString ClsArc::Text(qint32 index, int field) const {
  if (index < 0 || std::size_t(index) >= table_.size()) return {};
  return table_[std::size_t(index)][std::size_t(field)];
}

QString ClsArc::QuoteArg(const QString& text) {
  if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char(' ')))
    return QLatin1Char('"') + text + QLatin1Char('"');
  return text;
}

qint32 ClsArc::DoCommand(qint32 mode) {
  QString line;
  const QString command = cls7zip::DelNullChr(command_);
  const QString sw = cls7zip::DelNullChr(switch_);
  const QString p1 = cls7zip::DelNullChr(param1_);
  const QString p2 = cls7zip::DelNullChr(param2_);
  const QString p3 = cls7zip::DelNullChr(param3_);
  if (!command.isEmpty()) line += command + QLatin1Char(' ');
  if (!sw.isEmpty()) line += sw + QLatin1Char(' ');
  if (!p1.isEmpty()) line += QuoteArg(p1) + QLatin1Char(' ');
  if (!p2.isEmpty()) line += QuoteArg(p2) + QLatin1Char(' ');
  if (!p3.isEmpty()) line += QuoteArg(p3);

  // The result buffer is allocated at full size before the call; the clamp turns a negative size
  // into 0 and caps it at 16,777,216 characters.
  QString buffer(std::clamp(bufferSize_, 0, kMaxBufferSize), QLatin1Char(' '));
  qint32 result = 0;
  if (mode == kArc7z || mode == kArcZip) {
    // The line is only shown: the archiver gets every part as an argument of its own, so a
    // double quote, a blank or a leading "-" in a path can never move a value elsewhere.
    // The switches are the program's own text and are split as the line would be.
    const SevenZipCommand parts{command, SplitCommandLine(sw), p1, p2, p3};
    result = zip_.SendDLLCommand(hwnd_, parts, buffer, password_, control_);
  }
  // Outside the mode test, so a password is also dropped when nothing was sent and cannot reach a
  // later command.
  password_.reset();
  resultBuffer_ = cls7zip::DelNullChr(buffer);
  debugCommand_ = MaskPasswords(line);
  return result;
}

qint32 ClsArc::ReadHeader(const QString& path, QByteArray& buffer) {
  buffer.clear();
  struct stat st;
  const sys::Fd fd = OpenRegularFile(path, st);
  if (fd.get() < 0) {
    qint64 length = 0;
    if (!TryReadFile(path, length)) return kArcUnreadable;
    if (length == 0) return kArcEmpty;
    // Only zeros are handed back here, so CheckFile finds no signature in them and answers
    // kArcNone.
    buffer = QByteArray(IsExecutableFile(path) ? kExecutableHeader : kSmallHeader, '\0');
    return 0;
  }
  if (st.st_size == 0) return kArcEmpty;
  buffer = QByteArray(IsExecutable(fd.get(), st) ? kExecutableHeader : kSmallHeader, '\0');
  // One byte less than the buffer holds, so its last byte stays zero.
  if (!ReadFully(fd.get(), buffer.data(), buffer.size() - 1)) {
    buffer.clear();
    return kArcUnreadable;
  }
  return 0;
}

bool ClsArc::IsExecutableFile(const QString& path) {
  struct stat st;
  const sys::Fd fd = OpenRegularFile(path, st);
  return fd.get() >= 0 && IsExecutable(fd.get(), st);
}

bool ClsArc::HasArchiveSignature(const QByteArray& buffer) {
  // The explicit length keeps the signature's final zero byte, which a plain C string would lose.
  static const QByteArray k7z("7z\xBC\xAF\x27\x1C\x00", 7);
  static const QByteArray kZip("PK\x03\x04", 4);
  return buffer.contains(k7z) || buffer.contains(kZip);
}

qint32 ClsArc::CheckFile(const QString& path) {
  QByteArray buffer;
  const qint32 header = ReadHeader(path, buffer);
  if (header < 0) return header;
  if (!SevenZipAvailable()) return kArcNone;
  if (!HasArchiveSignature(buffer)) return kArcNone;
  switch (zip_.GetArchiveType(path)) {
    case 2:
      return kArc7z;
    case 1:
      // In a file that starts with a ZIP local header, byte 6 holds the low flag bits, and bit 0
      // means encrypted: a value of 9 gives 528, a value of 8 gives 16.
      return buffer.size() > 6 && (buffer[6] & 1) ? kArcZipEncrypted : kArcZip;
    default:
      return kArcNone;
  }
}

qint32 ClsArc::OpenArchive(const QString& path) {
  cursor_ = 0;
  table_.clear();
  // Takes 528 back to 16; negative codes pass unchanged.
  const qint32 code = WithoutEncryptedFlag(CheckFile(path));
  const qint32 n = zip_.GetFileCount(path);
  if (n > 0) {
    // The rows must exist before zip_.OpenArchive runs, because the callback only fills existing
    // ones.
    table_.resize(std::size_t(n));
    zip_.OpenArchive(path);
  }
  return code;
}

qint32 ClsArc::GetFileCount(const QString& path) {
  const qint32 code = WithoutEncryptedFlag(CheckFile(path));
  if (code != kArc7z && code != kArcZip) return 0;
  return zip_.GetFileCount(path);
}

bool ClsArc::IsDoubleFolder(const QString& path, qint32 maxCount) {
  const qint32 code = WithoutEncryptedFlag(CheckFile(path));
  if (code != kArc7z && code != kArcZip) return false;
  return zip_.IsDoubleFolder(path, maxCount);
}

QString ClsArc::DosDateTimeText(quint16 date, quint16 time) {
  if (date == 0) return {};
  // Written digit by digit: one archive entry after another, this is on a hot path.
  char16_t text[19];
  auto put = [&text](int at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = char16_t(u'0' + value % 10);
  };
  // Date 13987 is 27 << 9 | 5 << 5 | 3, giving 2007/05/03; time 28835 is 14 << 11 | 5 << 5 | 3,
  // giving 14:05:06. Seconds are stored halved, so they come out even.
  put(0, 1980 + (date >> 9), 4);
  text[4] = u'/';
  put(5, (date >> 5) & 15, 2);
  text[7] = u'/';
  put(8, date & 31, 2);
  text[10] = u' ';
  put(11, time >> 11, 2);
  text[13] = u':';
  put(14, (time >> 5) & 63, 2);
  text[16] = u':';
  put(17, (time & 31) * 2, 2);
  return QString(reinterpret_cast<const QChar*>(text), 19);
}

}  // namespace qv

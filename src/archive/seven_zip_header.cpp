#include "archive/seven_zip_header.h"

#include <fcntl.h>
#include <lzma.h>

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QTime>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <limits>
#include <vector>

#include "platform/file_status.h"
#include "platform/posix_fs.h"

namespace qv {
namespace {

// Property identifiers of the format.
enum : quint8 {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnPackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCRC = 0x0A,
  kFolder = 0x0B,
  kCodersUnPackSize = 0x0C,
  kNumUnPackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kCTime = 0x12,
  kATime = 0x13,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kComment = 0x16,
  kEncodedHeader = 0x17,
  kStartPos = 0x18,
  kDummy = 0x19,
};

constexpr qsizetype kSignatureSize = 32;
constexpr quint64 kMaxCount = quint64(1) << 26;  // entries, folders, streams
constexpr quint64 kMaxHeaderSize = quint64(512) << 20;
const QByteArray kLzma("\x03\x01\x01", 3);
const QByteArray kAes("\x06\xF1\x07\x01", 4);
constexpr qint64 kFileTimeToUnix = 11644473600LL;  // seconds from 1601 to 1970

quint32 Crc(QByteArrayView bytes) {
  return lzma_crc32(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()), 0);
}

// Reads the format's values from a piece of bytes; any read past the end marks it failed
// and gives zeros, so a parse checks ok() once where a result is used.
class Cursor {
 public:
  explicit Cursor(QByteArrayView bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  qsizetype Left() const { return ok_ ? bytes_.size() - at_ : 0; }
  bool AtEnd() const { return at_ == bytes_.size(); }

  quint8 Byte() {
    if (Left() < 1) return Fail(), 0;
    return quint8(bytes_[at_++]);
  }
  quint64 Fixed(int size) {
    if (Left() < size) return Fail(), 0;
    quint64 v = 0;
    for (int i = 0; i < size; ++i) v |= quint64(quint8(bytes_[at_ + i])) << (8 * i);
    at_ += size;
    return v;
  }
  quint32 U32() { return quint32(Fixed(4)); }
  quint64 U64() { return Fixed(8); }
  // The format's variable-length number: leading one bits of the first byte tell how many
  // bytes follow; the rest of the first byte are the top bits.
  quint64 Number() {
    const quint8 first = Byte();
    quint8 mask = 0x80;
    quint64 value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) {
        const quint64 high = first & (mask - 1u);
        return value | (high << (8 * i));
      }
      value |= quint64(Byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  // A number used as a count of items that each take at least one byte of what is left.
  quint64 Count(quint64 bytesEach = 1) {
    const quint64 n = Number();
    if (n > kMaxCount || n * bytesEach > quint64(Left())) return Fail(), 0;
    return n;
  }
  QByteArrayView Take(quint64 size) {
    if (quint64(Left()) < size) return Fail(), QByteArrayView();
    const QByteArrayView piece = bytes_.sliced(at_, qsizetype(size));
    at_ += qsizetype(size);
    return piece;
  }
  // n bits, the first in the top bit of the first byte.
  std::vector<bool> Bits(quint64 n) {
    std::vector<bool> bits;
    if (n > kMaxCount || (n + 7) / 8 > quint64(Left())) return Fail(), bits;
    bits.resize(n);
    quint8 byte = 0;
    for (quint64 i = 0; i < n; ++i) {
      if (i % 8 == 0) byte = Byte();
      bits[i] = (byte & (0x80 >> (i % 8))) != 0;
    }
    return bits;
  }
  // "All defined" byte, else a bit per item; then bytesEach bytes for each defined item
  // must be left.
  std::vector<bool> Defined(quint64 n, quint64 bytesEach) {
    std::vector<bool> bits;
    if (Byte() != 0) {
      if (n > kMaxCount || n * bytesEach > quint64(Left())) return Fail(), bits;
      bits.assign(n, true);
      return bits;
    }
    bits = Bits(n);
    if (quint64(std::count(bits.begin(), bits.end(), true)) * bytesEach > quint64(Left()))
      Fail(), bits.clear();
    return bits;
  }

 private:
  QByteArrayView bytes_;
  qsizetype at_ = 0;
  bool ok_ = true;
};

struct Coder {
  QByteArray id;
  quint64 inStreams = 1;
  quint64 outStreams = 1;
  QByteArray properties;
};

struct Folder {
  std::vector<Coder> coders;
  quint64 packStreams = 1;  // how many packed streams it reads
  quint64 unpackSize = 0;   // of its one unbound output
  std::optional<quint32> crc;
  quint64 subStreams = 1;
  quint64 firstPackStream = 0;
  bool encrypted() const {
    return std::any_of(coders.begin(), coders.end(), [](const Coder& c) { return c.id == kAes; });
  }
};

struct SubStream {
  quint64 size = 0;
  std::optional<quint32> crc;
  std::size_t folder = 0;
  bool firstOfFolder = false;
};

struct StreamsInfo {
  quint64 packPos = 0;
  std::vector<quint64> packSizes;
  std::vector<Folder> folders;
  std::vector<SubStream> subStreams;
};

void ReadDigests(Cursor& c, quint64 n, std::vector<std::optional<quint32>>& out) {
  const std::vector<bool> defined = c.Defined(n, 4);
  out.assign(defined.size(), std::nullopt);
  for (std::size_t i = 0; i < defined.size() && c.ok(); ++i)
    if (defined[i]) out[i] = c.U32();
}

bool ReadFolder(Cursor& c, Folder& f, std::vector<quint64>& outSizesCount) {
  const quint64 coders = c.Count(2);
  if (coders == 0 || coders > 64) return false;
  quint64 totalIn = 0, totalOut = 0;
  for (quint64 i = 0; i < coders && c.ok(); ++i) {
    const quint8 flags = c.Byte();
    if (flags & 0xC0) return false;  // alternative methods, reserved
    Coder coder;
    coder.id = c.Take(flags & 0x0F).toByteArray();
    if (flags & 0x10) {
      coder.inStreams = c.Number();
      coder.outStreams = c.Number();
      if (coder.inStreams > 64 || coder.outStreams > 64) return false;
    }
    if (flags & 0x20) coder.properties = c.Take(c.Number()).toByteArray();
    totalIn += coder.inStreams;
    totalOut += coder.outStreams;
    f.coders.push_back(std::move(coder));
  }
  if (!c.ok() || totalOut == 0 || totalIn + 1 < totalOut) return false;
  const quint64 bindPairs = totalOut - 1;
  std::vector<bool> boundIn(totalIn, false), boundOut(totalOut, false);
  for (quint64 i = 0; i < bindPairs; ++i) {
    const quint64 in = c.Number();
    const quint64 out = c.Number();
    if (!c.ok() || in >= totalIn || out >= totalOut || boundIn[in] || boundOut[out]) return false;
    boundIn[in] = boundOut[out] = true;
  }
  f.packStreams = totalIn - bindPairs;
  if (f.packStreams > 1)
    for (quint64 i = 0; i < f.packStreams; ++i)
      if (c.Number() >= totalIn) return false;
  // The folder's result is its one output no pair binds.
  outSizesCount.push_back(totalOut);
  std::size_t unbound = 0;
  for (quint64 i = 0; i < totalOut; ++i)
    if (!boundOut[i]) unbound = std::size_t(i);
  outSizesCount.push_back(unbound);
  return c.ok();
}

// The packed streams: where they start and their sizes (their checksums are not needed).
bool ReadPackInfo(Cursor& c, StreamsInfo& s) {
  s.packPos = c.Number();
  const quint64 n = c.Count();
  for (quint8 id = c.Byte(); c.ok() && id != kEnd; id = c.Byte()) {
    if (id == kSize) {
      s.packSizes.resize(n);
      for (quint64& size : s.packSizes) size = c.Number();
    } else if (id == kCRC) {
      std::vector<std::optional<quint32>> ignored;
      ReadDigests(c, n, ignored);
    } else {
      return false;
    }
  }
  return c.ok() && s.packSizes.size() == n;
}

// The folders (coder chains) with their unpacked sizes and checksums.
bool ReadUnpackInfo(Cursor& c, StreamsInfo& s) {
  if (c.Byte() != kFolder) return false;
  const quint64 n = c.Count(2);
  if (c.Byte() != 0) return false;  // folders kept elsewhere
  std::vector<quint64> outs;        // per folder: its output count, its result's index
  s.folders.resize(n);
  quint64 pack = 0;
  for (Folder& f : s.folders) {
    if (!ReadFolder(c, f, outs)) return false;
    f.firstPackStream = pack;
    pack += f.packStreams;
  }
  if (pack != s.packSizes.size()) return false;
  if (c.Byte() != kCodersUnPackSize) return false;
  for (std::size_t i = 0; i < s.folders.size(); ++i) {
    for (quint64 o = 0; o < outs[2 * i]; ++o) {
      const quint64 size = c.Number();
      if (o == outs[2 * i + 1]) s.folders[i].unpackSize = size;
    }
  }
  for (quint8 id = c.Byte(); c.ok() && id != kEnd; id = c.Byte()) {
    if (id != kCRC) return false;
    std::vector<std::optional<quint32>> crcs;
    ReadDigests(c, n, crcs);
    for (std::size_t i = 0; i < crcs.size(); ++i) s.folders[i].crc = crcs[i];
  }
  return c.ok();
}

// The files' streams inside the folders: how many each folder holds, their sizes (the last
// of a folder is what the others leave) and the checksums the folders do not give.
bool ReadSubStreamsInfo(Cursor& c, StreamsInfo& s, bool& sizesRead,
                        std::vector<std::optional<quint32>>& crcs, bool& crcsRead) {
  for (quint8 id = c.Byte(); c.ok() && id != kEnd; id = c.Byte()) {
    if (id == kNumUnPackStream && !sizesRead) {
      for (Folder& f : s.folders) f.subStreams = c.Count(0);
    } else if (id == kSize && !sizesRead) {
      sizesRead = true;
      for (std::size_t i = 0; i < s.folders.size() && c.ok(); ++i) {
        const Folder& f = s.folders[i];
        quint64 sum = 0;
        for (quint64 k = 0; k + 1 < f.subStreams && c.ok(); ++k) {
          const quint64 size = c.Number();
          if (size > f.unpackSize - sum) return false;
          sum += size;
          s.subStreams.push_back({size, std::nullopt, i, k == 0});
        }
        if (f.subStreams > 0)
          s.subStreams.push_back({f.unpackSize - sum, std::nullopt, i, f.subStreams == 1});
      }
    } else if (id == kCRC && !crcsRead) {
      crcsRead = true;
      quint64 unknown = 0;
      for (const Folder& f : s.folders)
        if (!(f.subStreams == 1 && f.crc)) unknown += f.subStreams;
      if (unknown > kMaxCount) return false;
      ReadDigests(c, unknown, crcs);
    } else {
      return false;
    }
  }
  return c.ok();
}

bool ReadStreamsInfo(Cursor& c, StreamsInfo& s) {
  quint8 id = c.Byte();
  if (id == kPackInfo) {
    if (!ReadPackInfo(c, s)) return false;
    id = c.Byte();
  }
  if (id == kUnPackInfo) {
    if (!ReadUnpackInfo(c, s)) return false;
    id = c.Byte();
  } else if (!s.packSizes.empty()) {
    return false;
  }
  // Each folder holds one stream unless the sub-stream record says otherwise.
  bool sizesRead = false;
  std::vector<std::optional<quint32>> crcs;
  bool crcsRead = false;
  if (id == kSubStreamsInfo) {
    if (!ReadSubStreamsInfo(c, s, sizesRead, crcs, crcsRead)) return false;
    id = c.Byte();
  }
  if (!c.ok() || id != kEnd) return false;
  if (!sizesRead) {
    for (std::size_t i = 0; i < s.folders.size(); ++i) {
      const Folder& f = s.folders[i];
      if (f.subStreams > 1) return false;
      if (f.subStreams == 1) s.subStreams.push_back({f.unpackSize, std::nullopt, i, true});
    }
  }
  // Stream checksums: a folder's own for a folder of one stream, else the list in order.
  std::size_t next = 0;
  for (SubStream& sub : s.subStreams) {
    const Folder& f = s.folders[sub.folder];
    if (f.subStreams == 1 && f.crc) {
      sub.crc = f.crc;
    } else if (crcsRead) {
      if (next >= crcs.size()) return false;
      sub.crc = crcs[next++];
    }
  }
  return true;
}

// Decodes an LZMA stream of known size; empty when it does not decode to exactly that.
std::optional<QByteArray> Unpack(QByteArrayView packed, const QByteArray& properties,
                                 quint64 size) {
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr,
                             reinterpret_cast<const uint8_t*>(properties.constData()),
                             size_t(properties.size())) != LZMA_OK)
    return std::nullopt;
  // No dictionary larger than the output is ever needed.
  auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
  options->dict_size = std::clamp<quint64>(
      size, LZMA_DICT_SIZE_MIN, std::max<quint64>(options->dict_size, LZMA_DICT_SIZE_MIN));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_decoder(&stream, filters);
  free(filters[0].options);
  if (ret != LZMA_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<const uint8_t*>(packed.data());
  stream.avail_in = size_t(packed.size());
  stream.next_out = reinterpret_cast<uint8_t*>(out.data());
  stream.avail_out = size_t(size);
  while (ret == LZMA_OK && stream.avail_out > 0) {
    const size_t before = stream.avail_out + stream.avail_in;
    ret = lzma_code(&stream, LZMA_RUN);
    if (stream.avail_out + stream.avail_in == before) break;
  }
  const bool whole = stream.avail_out == 0 && (ret == LZMA_OK || ret == LZMA_STREAM_END);
  lzma_end(&stream);
  if (!whole) return std::nullopt;
  return out;
}

struct FileRecord {
  QString name;
  bool emptyStream = false;
  bool emptyFile = false;
  std::optional<quint64> modified;
  std::optional<quint32> attributes;
};

bool ReadTimesOrAttributes(Cursor& c, std::vector<FileRecord>& files, bool times) {
  const std::vector<bool> defined = c.Defined(files.size(), times ? 8 : 4);
  if (c.Byte() != 0) return false;  // kept elsewhere
  for (std::size_t i = 0; i < defined.size() && c.ok(); ++i) {
    if (!defined[i]) continue;
    if (times)
      files[i].modified = c.U64();
    else
      files[i].attributes = c.U32();
  }
  return c.ok();
}

bool ReadNames(Cursor& c, std::vector<FileRecord>& files) {
  if (c.Byte() != 0) return false;  // kept elsewhere
  for (FileRecord& f : files) {
    // UTF-16 units up to a zero unit.
    const QByteArrayView rest = c.Take(quint64(c.Left()));
    qsizetype units = 0;
    while (2 * units + 1 < rest.size() && (rest[2 * units] != 0 || rest[2 * units + 1] != 0))
      ++units;
    if (2 * units + 1 >= rest.size()) return false;
    c = Cursor(rest.sliced(2 * (units + 1)));
    QString name(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(name.data());
    for (qsizetype i = 0; i < units; ++i)
      out[i] = char16_t(quint8(rest[2 * i]) | (quint8(rest[2 * i + 1]) << 8));
    // Only names the program would show as they stand: valid text, no separator of the
    // other platform, none of the characters it puts in for names it could not store.
    if (name.isEmpty() || !name.isValidUtf16()) return false;
    for (const QChar ch : name)
      if (ch == u'\\' || (ch.unicode() >= 0xF000 && ch.unicode() <= 0xF0FF)) return false;
    f.name = std::move(name);
  }
  return c.AtEnd();
}

bool ReadFilesInfo(Cursor& c, std::vector<FileRecord>& files) {
  files.resize(c.Count(4));  // every file has a name of at least one character
  bool named = false;
  std::vector<bool> emptyStream;
  for (quint64 type = c.Number(); c.ok() && type != kEnd; type = c.Number()) {
    Cursor p(c.Take(c.Number()));
    if (!c.ok()) return false;
    switch (type) {
      case kEmptyStream: {
        emptyStream = p.Bits(files.size());
        for (std::size_t i = 0; i < emptyStream.size(); ++i) files[i].emptyStream = emptyStream[i];
        break;
      }
      case kEmptyFile:
      case kAnti: {
        const quint64 empties = quint64(std::count(emptyStream.begin(), emptyStream.end(), true));
        const std::vector<bool> bits = p.Bits(empties);
        std::size_t k = 0;
        for (FileRecord& f : files) {
          if (!f.emptyStream || k >= bits.size()) continue;
          if (bits[k++]) {
            if (type == kAnti) return false;
            f.emptyFile = true;
          }
        }
        break;
      }
      case kName:
        if (!ReadNames(p, files)) return false;
        named = true;
        break;
      case kMTime:
        if (!ReadTimesOrAttributes(p, files, true)) return false;
        break;
      case kWinAttributes:
        if (!ReadTimesOrAttributes(p, files, false)) return false;
        break;
      case kCTime:
      case kATime:
      case kStartPos:
      case kDummy:
        break;
      default:
        return false;
    }
    if (!p.ok()) return false;
  }
  return c.ok() && (named || files.empty());
}

// "....A" letters of the listing from the attribute word: the Windows bits, and a folder
// from the Unix mode in the high half when the word carries one.
QString AttributeText(quint32 a) {
  QString text = QStringLiteral(".....");
  if (a & 0x10) text[0] = u'D';
  if (a & 0x01) text[1] = u'R';
  if (a & 0x02) text[2] = u'H';
  if (a & 0x04) text[3] = u'S';
  if (a & 0x20) text[4] = u'A';
  if ((a & 0x8000) && ((a >> 16) & FileStatus::kTypeMask) == FileStatus::kTypeFolder)
    text[0] = u'D';
  return text;
}

// A modification time (100 ns steps since 1601, UTC) in the MS-DOS words of the local
// date and time the program shows, to the second. False when out of the range the program
// writes as a date (years 1601 to 9999).
bool LocalDosDateTime(quint64 fileTime, qint64 offset, quint16& date, quint16& time) {
  if (fileTime > quint64(std::numeric_limits<qint64>::max())) return false;
  const qint64 seconds = qint64(fileTime / 10000000) - kFileTimeToUnix + offset;
  qint64 days = seconds / 86400;
  qint64 rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date of a day count from 1970-01-01 (proleptic Gregorian), in 400-year eras.
  days += 719468;
  const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
  const qint64 dayOfEra = days - era * 146097;
  const qint64 yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const qint64 mp = (5 * dayOfYear + 2) / 153;
  const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 1601 || year > 9999) return false;
  int hour = int(rest / 3600), minute = int(rest / 60 % 60), second = int(rest % 60);
  int y = int(year);
  int m = month, d = day;
  if (y < 1980) {  // clamped as the listing's dates are
    y = 1980, m = 1, d = 1, hour = 0, minute = 0, second = 0;
  } else if (y > 2107) {
    y = 2107, m = 12, d = 31, hour = 23, minute = 59, second = 58;
  }
  date = quint16(((y - 1980) << 9) | (m << 5) | d);
  time = quint16((hour << 11) | (minute << 5) | (second / 2));
  return true;
}

std::optional<ArchiveListing> ParseHeader(QByteArrayView header, qint64 offset) {
  Cursor c(header);
  if (c.Byte() != kHeader) return std::nullopt;
  quint8 id = c.Byte();
  if (id == kArchiveProperties) {
    for (quint8 type = c.Byte(); c.ok() && type != 0; type = c.Byte()) c.Take(c.Number());
    id = c.Byte();
  }
  if (id == kAdditionalStreamsInfo) return std::nullopt;
  StreamsInfo streams;
  if (id == kMainStreamsInfo) {
    if (!ReadStreamsInfo(c, streams)) return std::nullopt;
    id = c.Byte();
  }
  std::vector<FileRecord> files;
  if (id == kFilesInfo) {
    if (!ReadFilesInfo(c, files)) return std::nullopt;
    id = c.Byte();
  }
  if (!c.ok() || id != kEnd) return std::nullopt;

  ArchiveListing listing;
  listing.opened = true;
  listing.type = QStringLiteral("7z");
  listing.entries.reserve(files.size());
  std::size_t next = 0;
  for (FileRecord& f : files) {
    SevenZipEntry e;
    e.fileName = std::move(f.name);
    if (!f.emptyStream) {
      if (next >= streams.subStreams.size()) return std::nullopt;
      const SubStream& s = streams.subStreams[next++];
      const Folder& folder = streams.folders[s.folder];
      e.originalSize = qint64(s.size);
      if (s.firstOfFolder) {
        quint64 packed = 0;
        for (quint64 k = 0; k < folder.packStreams; ++k)
          packed += streams.packSizes[folder.firstPackStream + k];
        e.compressedSize = qint64(packed);
      }
      e.crc = s.crc.value_or(0);
      e.encrypted = folder.encrypted();
    } else {
      e.folder = !f.emptyFile;
    }
    if (e.originalSize < 0 || e.compressedSize < 0) return std::nullopt;
    if (f.attributes) {
      e.attribute = AttributeText(*f.attributes);
      if (e.attribute[0] == u'D') e.folder = true;
    }
    CompleteListingEntry(e, QDate(), QTime());
    if (f.modified) LocalDosDateTime(*f.modified, offset, e.date, e.time);
    listing.entries.push_back(std::move(e));
  }
  if (next != streams.subStreams.size()) return std::nullopt;
  return listing;
}

// Where the header is and what it holds: the plain header, or the stream a packed header
// unpacks to.
using ReadAt = std::function<std::optional<QByteArray>(quint64 offset, quint64 size)>;

std::optional<ArchiveListing> ParseArchive(quint64 archiveSize, const ReadAt& read, qint64 offset) {
  if (archiveSize < quint64(kSignatureSize)) return std::nullopt;
  const std::optional<QByteArray> start = read(0, kSignatureSize);
  if (!start || !start->startsWith(QByteArrayView("7z\xBC\xAF\x27\x1C", 6)) || (*start)[6] != 0)
    return std::nullopt;
  Cursor s(QByteArrayView(*start).sliced(8));
  const quint32 startCrc = s.U32();
  if (Crc(QByteArrayView(*start).sliced(12)) != startCrc) return std::nullopt;
  const quint64 nextOffset = s.U64();
  const quint64 nextSize = s.U64();
  const quint32 nextCrc = s.U32();
  const quint64 room = archiveSize - quint64(kSignatureSize);
  if (nextSize == 0 || nextSize > kMaxHeaderSize || nextOffset > room ||
      nextSize > room - nextOffset)
    return std::nullopt;
  const std::optional<QByteArray> next = read(kSignatureSize + nextOffset, nextSize);
  if (!next || Crc(*next) != nextCrc) return std::nullopt;
  if (next->startsWith(char(kHeader))) return ParseHeader(*next, offset);
  if (!next->startsWith(char(kEncodedHeader))) return std::nullopt;

  // A packed header: one folder of one LZMA coder, its checksum known.
  Cursor c(QByteArrayView(*next).sliced(1));
  StreamsInfo info;
  if (!ReadStreamsInfo(c, info) || info.folders.size() != 1 || info.packSizes.size() != 1)
    return std::nullopt;
  const Folder& f = info.folders.front();
  if (f.coders.size() != 1 || f.coders[0].id != kLzma || f.coders[0].inStreams != 1 ||
      f.coders[0].outStreams != 1 || !f.crc)
    return std::nullopt;
  const quint64 packedSize = info.packSizes[0];
  if (info.packPos > room || packedSize > room - info.packPos || packedSize > kMaxHeaderSize)
    return std::nullopt;
  // However well the header packs, no real one unpacks past this.
  if (f.unpackSize > kMaxHeaderSize || f.unpackSize > (quint64(1) << 20) + 64 * packedSize)
    return std::nullopt;
  const std::optional<QByteArray> packed = read(kSignatureSize + info.packPos, packedSize);
  if (!packed) return std::nullopt;
  const std::optional<QByteArray> header = Unpack(*packed, f.coders[0].properties, f.unpackSize);
  if (!header || Crc(*header) != *f.crc) return std::nullopt;
  return ParseHeader(*header, offset);
}

}  // namespace

qint64 CurrentUtcOffsetSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return qint64(local.tm_gmtoff);
}

std::optional<ArchiveListing> ParseSevenZipArchive(QByteArrayView archive,
                                                   qint64 utcOffsetSeconds) {
  const ReadAt read = [archive](quint64 offset, quint64 size) -> std::optional<QByteArray> {
    if (offset > quint64(archive.size()) || size > quint64(archive.size()) - offset)
      return std::nullopt;
    return archive.sliced(qsizetype(offset), qsizetype(size)).toByteArray();
  };
  return ParseArchive(quint64(archive.size()), read, utcOffsetSeconds);
}

std::optional<ArchiveListing> ReadSevenZipHeader(const QString& archivePath) {
  sys::Fd fd;
  if (sys::OpenPath(QFile::encodeName(archivePath), O_RDONLY | O_NOCTTY, 0, fd) != 0)
    return std::nullopt;
  const SysResult<FileStatus> st = sys::StatFd(fd.get());
  if (!st.ok() || !st->IsRegular()) return std::nullopt;
  const ReadAt read = [&fd](quint64 offset, quint64 size) -> std::optional<QByteArray> {
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    size_t done = 0;
    if (sys::ReadAt(fd.get(), qint64(offset), bytes.data(), size_t(size), done) != 0 ||
        done != size)
      return std::nullopt;
    return bytes;
  };
  return ParseArchive(quint64(st->size), read, CurrentUtcOffsetSeconds());
}

}  // namespace qv

#pragma once
// The technical listing of the 7-Zip program ("l -slt") read into entry records.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <vector>

namespace qv {

// One entry of an archive, as the library's entry record carries it. Sizes are kept in 64
// bits (the record's fields have 32).
struct SevenZipEntry {
  qint64 originalSize = 0;
  qint64 compressedSize = 0;  // 0 when the program reports none (later files of a solid block)
  quint32 crc = 0;
  quint16 ratio = 0;  // compressed size per original size, in tenths of a percent
  quint16 date = 0;   // modification date, MS-DOS date format; 0 when unknown
  quint16 time = 0;   // modification time, MS-DOS time format
  QString fileName;   // path inside the archive with the platform separator
  QString attribute;  // "DRHSA" with "." for every attribute not set, e.g. "....A"
  bool folder = false;
  bool link = false;  // a symbolic link, stored as its target text
  bool encrypted = false;
};

struct ArchiveListing {
  bool opened = false;            // the program recognised an archive
  QString type;                   // the program's name of the format: "7z", "zip", ...
  bool headersEncrypted = false;  // the archive cannot be opened without its password
  std::vector<SevenZipEntry> entries;
  bool anyEncrypted() const;
};

// Reads the program's output line by line, so that a long listing never has to be held
// whole. Never fails: what cannot be read is left at its default.
class TechnicalListingReader {
 public:
  // Bytes of UTF-8 output in any pieces; lines are cut at line feeds.
  void AddOutput(const QByteArray& bytes);
  ArchiveListing Finish();

 private:
  enum class Area { Preamble, Archive, Entries, Done };
  void AddLineBytes(QByteArrayView line);
  void Flush();

  ArchiveListing listing_;
  Area area_ = Area::Preamble;
  SevenZipEntry entry_;
  QDate modifiedDate_;
  QTime modifiedTime_;
  bool inEntry_ = false;
  QByteArray pending_;
};

// Fills in what the listing derives: the attribute text (a folder's "D"), the ratio and the
// MS-DOS date and time of the modification time, when valid.
void CompleteListingEntry(SevenZipEntry& entry, QDate day, QTime clock);

// A local time in MS-DOS date and time words (two-second steps, 1980 to 2107, clamped).
void ToDosDateTime(QDate day, QTime clock, quint16& date, quint16& time);
inline void ToDosDateTime(const QDateTime& local, quint16& date, quint16& time) {
  ToDosDateTime(local.date(), local.time(), date, time);
}

}  // namespace qv

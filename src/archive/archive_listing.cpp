/*
 * Turns the text output of the 7-Zip program into entry records. AddOutput takes the bytes in
 * pieces, cuts them into lines and passes each to AddLineBytes, which moves from the preamble
 * through the archive's own fields to the entries and then ignores the rest. Fields gather in one
 * open entry until Flush completes it and appends it to the listing. Finish has to come last: it
 * reads a final line without a line feed, flushes the open entry and resets the reader.
 */
#include "archive/archive_listing.h"

#include <algorithm>

namespace qv {
namespace {

struct Field {
  QByteArrayView key;
  QByteArrayView value;
};

// "Key = Value"; the program writes "Key = " for an empty value.
bool SplitField(QByteArrayView line, Field& field) {
  // The first " = " splits the line, so a value may hold the separator itself: "Path = a = b"
  // gives "a = b". An empty key is refused.
  const qsizetype at = line.indexOf(QByteArrayView(" = "));
  if (at > 0) {
    field = {line.first(at), line.sliced(at + 3)};
    return true;
  }
  if (line.size() > 2 && line.endsWith(QByteArrayView(" ="))) {
    field = {line.first(line.size() - 2), QByteArrayView()};
    return true;
  }
  return false;
}

// Gives 0 for empty or non-numeric text. The limit of 18 digits keeps the sum below 10^18, within
// qint64, so the loop needs no overflow check.
qint64 ToSize(QByteArrayView text) {
  text = text.trimmed();
  if (text.isEmpty() || text.size() > 18) return 0;
  qint64 v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Eight hexadecimal digits just fill the 32 bits. Unreadable text gives 0, which a caller cannot
// tell from a real CRC of 0.
quint32 ToCrc(QByteArrayView text) {
  text = text.trimmed();
  if (text.isEmpty() || text.size() > 8) return 0;
  quint32 v = 0;
  for (const char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return 0;
    v = v * 16 + quint32(d);
  }
  return v;
}

// Returns -1 for a non-digit or a position past the end, which no run of digits can give.
int Digits(QByteArrayView text, qsizetype from, qsizetype count) {
  int v = 0;
  for (qsizetype i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// "2007-05-03 14:05:06.1234567" (local time), fraction optional. Both invalid when the
// text is not of that form.
void ToDateTime(QByteArrayView text, QDate& date, QTime& time) {
  date = QDate();
  time = QTime();
  text = text.trimmed();
  // The length is tested first because the fixed positions after it are indexed directly; 19
  // characters are the form without a fraction.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return;
  const QDate d(Digits(text, 0, 4), Digits(text, 5, 2), Digits(text, 8, 2));
  const QTime t(Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2));
  // The results are set together, so a valid date never comes with an invalid time.
  if (!d.isValid() || !t.isValid()) return;
  date = d;
  time = t;
}

// "D drwxr-xr-x", "A -rw-r--r--", " -rw-r--r--", "RHA": Windows attribute letters, then
// optionally the Unix mode.
void ReadAttributes(QByteArrayView value, SevenZipEntry& entry) {
  QByteArrayView letters = value;
  QByteArrayView mode;
  // A leading blank, as in " -rw-r--r--", leaves the letters empty and the rest as the mode.
  const qsizetype blank = value.indexOf(' ');
  if (blank >= 0) {
    letters = value.first(blank);
    mode = value.sliced(blank + 1).trimmed();
  } else if (value.size() == 10 && QByteArrayView("-dlcbps").contains(value[0])) {
    letters = {};
    mode = value;
  }
  QString text = QStringLiteral(".....");
  const char order[] = "DRHSA";
  // Each letter has a fixed place, whatever its order in the input: "RHA" becomes ".RH.A".
  for (int i = 0; i < 5; ++i)
    if (letters.contains(order[i])) text[i] = QLatin1Char(order[i]);
  if (!mode.isEmpty() && mode[0] == 'd') text[0] = u'D';
  if (mode.size() == 10 && mode[0] == 'l') entry.link = true;
  entry.attribute = text;
  // The flag is set here but never cleared, so a "Folder = +" line read earlier keeps its effect.
  if (text[0] == u'D') entry.folder = true;
}

}  // namespace

void CompleteListingEntry(SevenZipEntry& entry, QDate day, QTime clock) {
  // The text must not be empty before its first character is overwritten for a folder.
  if (entry.attribute.isEmpty()) entry.attribute = QStringLiteral(".....");
  if (entry.folder) entry.attribute[0] = u'D';
  if (entry.originalSize > 0) {
    // Floating point keeps the product from overflowing, and the cap comes before the cast because
    // a value beyond quint16 would make it undefined. 2 bytes from 3 give 666.7, rounded to 667.
    const long double r = (long double)entry.compressedSize * 1000.0L / entry.originalSize;
    entry.ratio = quint16(std::min<long double>(65535.0L, r + 0.5L));
  }
  // An invalid day has year 0 and would be clamped to 1980-01-01; skipping it leaves the words 0,
  // for unknown.
  if (day.isValid()) ToDosDateTime(day, clock, entry.date, entry.time);
}

bool ArchiveListing::anyEncrypted() const {
  return std::any_of(entries.begin(), entries.end(),
                     [](const SevenZipEntry& e) { return e.encrypted; });
}

void ToDosDateTime(QDate d, QTime t, quint16& date, quint16& time) {
  if (d.year() < 1980) {
    d = QDate(1980, 1, 1);
    t = QTime(0, 0, 0);
  } else if (d.year() > 2107) {
    d = QDate(2107, 12, 31);
    t = QTime(23, 59, 58);
  }
  // Seven bits hold the years from 1980, hence the end at 2107. 2007-05-03 gives 27 * 512 + 5 * 32
  // + 3 = 13987; 14:05:06 gives 14 * 2048 + 5 * 32 + 3 = 28835.
  date = quint16(((d.year() - 1980) << 9) | (d.month() << 5) | d.day());
  time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// Does nothing without an open entry, so every place that may end one can call it. Derived values
// wait until here because the fields they need may come in any order.
void TechnicalListingReader::Flush() {
  if (!inEntry_) return;
  CompleteListingEntry(entry_, modifiedDate_, modifiedTime_);
  listing_.entries.push_back(std::move(entry_));
  entry_ = SevenZipEntry();
  modifiedDate_ = QDate();
  modifiedTime_ = QTime();
  inEntry_ = false;
}

void TechnicalListingReader::AddLineBytes(QByteArrayView line) {
  if (line.endsWith('\r')) line.chop(1);
  // Tested before the areas are told apart, so the message counts wherever it appears in the
  // output.
  if (line.startsWith("ERROR") && line.contains(QByteArrayView("Cannot open encrypted archive")))
    listing_.headersEncrypted = true;
  if (area_ == Area::Done) return;
  if (area_ != Area::Entries &&
      line == QByteArrayView("--")) {  // one block per archive level, innermost last
    area_ = Area::Archive;
    listing_.type.clear();
    return;
  }
  if (area_ == Area::Preamble) return;
  Field f;
  if (area_ == Area::Archive) {
    // The archive counts as opened from this line on, not from its own fields above it.
    if (line == QByteArrayView("----------")) {
      area_ = Area::Entries;
      listing_.opened = true;
    } else if (SplitField(line, f) && f.key == QByteArrayView("Type")) {
      listing_.type = QString::fromUtf8(f.value.trimmed());
    }
    return;
  }
  // Entries: blocks of fields, a blank line after each.
  if (line.isEmpty()) {
    Flush();
    return;
  }
  if (!SplitField(line, f)) {  // "Errors: 1" and the like end the entries
    Flush();
    area_ = Area::Done;
    return;
  }
  // A new path also ends an entry that no blank line closed. The name is not trimmed, since blanks
  // can belong to it.
  if (f.key == QByteArrayView("Path")) {
    Flush();
    inEntry_ = true;
    entry_.fileName = QString::fromUtf8(f.value);
    return;
  }
  if (!inEntry_) return;
  if (f.key == QByteArrayView("Size")) {
    entry_.originalSize = ToSize(f.value);
  } else if (f.key == QByteArrayView("Packed Size")) {
    entry_.compressedSize = ToSize(f.value);
  } else if (f.key == QByteArrayView("CRC")) {
    entry_.crc = ToCrc(f.value);
  } else if (f.key == QByteArrayView("Modified")) {
    ToDateTime(f.value, modifiedDate_, modifiedTime_);
  } else if (f.key == QByteArrayView("Attributes")) {
    ReadAttributes(f.value, entry_);
  } else if (f.key == QByteArrayView("Folder")) {
    if (f.value.trimmed() == QByteArrayView("+")) entry_.folder = true;
  } else if (f.key == QByteArrayView("Encrypted")) {
    entry_.encrypted = f.value.trimmed() == QByteArrayView("+");
  }
}

void TechnicalListingReader::AddOutput(const QByteArray& bytes) {
  pending_.append(bytes);
  // This view points into pending_, so the consumed bytes are removed once, after the loop. "Path
  // = a\nSi" followed by "ze = 12\n" gives the first line at once and holds "Si" until the second
  // call.
  const QByteArrayView all(pending_);
  qsizetype from = 0;
  while (true) {
    const qsizetype end = all.indexOf('\n', from);
    if (end < 0) break;
    AddLineBytes(all.sliced(from, end - from));
    from = end + 1;
  }
  pending_.remove(0, from);
}

ArchiveListing TechnicalListingReader::Finish() {
  if (!pending_.isEmpty()) {
    AddLineBytes(pending_);
    pending_.clear();
  }
  Flush();
  ArchiveListing done = std::move(listing_);
  *this = TechnicalListingReader();
  return done;
}

}  // namespace qv

/*
 * Passes commands and queries on to the SevenZip functions, turning text into system code page
 * bytes on the way in and output back into text. OpenArchive and IsDoubleFolder walk an archive by
 * opening it, finding the first and next entries, and closing it. OpenArchive copies each entry
 * into the object's fields before it calls onOpenArchive, so a callback can read the current entry
 * from the object. Queries and walks share listingPassword_, so it has to be in place before they
 * run.
 */
#include "archive/seven_zip_binding.h"

#include "util/locale_text.h"
#include "util/text_codec.h"

namespace qv {

// The output text works both ways: its length on entry is passed as the buffer size, capped at the
// largest int, and its content is then replaced by the result.
qint32 cls7zip::SendDLLCommand(WindowHandle window, const QString& commandLine, QString& output,
                               const std::optional<QString>& password,
                               const ArchiverControl& control) {
  QByteArray buffer = ToSystemCodePage(output);
  const qint32 result =
      SevenZip(window, ToSystemCodePage(commandLine), buffer,
               int(std::min<qsizetype>(output.size(), 0x7FFFFFFF)), password, control);
  output = FromSystemCodePage(buffer);
  return result;
}

qint32 cls7zip::SendDLLCommand(WindowHandle window, const SevenZipCommand& parts, QString& output,
                               const std::optional<QString>& password,
                               const ArchiverControl& control) {
  QByteArray buffer = ToSystemCodePage(output);
  const qint32 result =
      SevenZipCommandRun(window, parts, buffer, int(std::min<qsizetype>(output.size(), 0x7FFFFFFF)),
                         password, control);
  output = FromSystemCodePage(buffer);
  return result;
}

qint32 cls7zip::GetArchiveType(const QString& archivePath) {
  return SevenZipGetArchiveType(ToSystemCodePage(archivePath), listingPassword_);
}

qint32 cls7zip::GetFileCount(const QString& archivePath) {
  return SevenZipGetFileCount(ToSystemCodePage(archivePath), listingPassword_);
}

QString cls7zip::DelNullChr(const QString& text) {
  const qsizetype at = text.indexOf(QChar(u'\0'));
  return at < 0 ? text : text.left(at);
}

// The ratio counts tenths of a percent: 457 splits into 45 and 7 and gives "45.7 %" where the
// decimal mark is a point.
QString cls7zip::RatioText(quint16 ratio) {
  // Once per entry of an archive: the locale's decimal mark is looked up again only when
  // the locale has changed.
  static QLocale locale;
  static QString mark = locale.decimalPoint();
  if (!(UserLocale() == locale)) {
    locale = UserLocale();
    mark = locale.decimalPoint();
  }
  QString text = QString::number(ratio / 10);
  text.reserve(text.size() + mark.size() + 3);
  text += mark;
  text += QChar(u'0' + ratio % 10);
  text += QStringLiteral(" %");
  return text;
}

QString cls7zip::CrcText(quint32 crc) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  QString text(8, Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  // Fills from the right, lowest four bits first. The string starts uninitialized, so all eight
  // places must be written: 0x1A2B becomes "00001A2B".
  for (int i = 7; i >= 0; --i, crc >>= 4) out[i] = kDigits[crc & 0xF];
  return text;
}

void cls7zip::SetCurrentEntry(const SevenZipEntry& entry) {
  fileName_ = DelNullChr(entry.fileName);
  originalSize_ = entry.originalSize;
  compressedSize_ = entry.compressedSize;
  fileSize_ = QString::number(entry.originalSize);
  fileCompSize_ = QString::number(entry.compressedSize);
  fileRatio_ = RatioText(entry.ratio);
  fileAttr_ = DelNullChr(entry.attribute).toUpper();
  fileCrc_ = CrcText(entry.crc);
  fileTime_ = entry.time;
  fileDate_ = entry.date;
}

// onOpenArchive receives a zero-based index, so two entries give 0 and 1. onCloseArchive runs even
// when the archive did not open, which lets a caller finish there what it began in onFindArchive.
void cls7zip::OpenArchive(const QString& archivePath) {
  if (onFindArchive) onFindArchive();
  const ArchiveHandle handle =
      SevenZipOpenArchive(0, ToSystemCodePage(archivePath), 0, listingPassword_);
  if (handle != 0) {
    SevenZipEntry entry;
    qint32 count = 0;
    int rc = SevenZipFindFirst(handle, QByteArrayLiteral("*.*"), entry);
    while (rc == 0) {
      SetCurrentEntry(entry);
      if (onOpenArchive) onOpenArchive(count);
      ++count;
      rc = SevenZipFindNext(handle, entry);
    }
  }
  SevenZipCloseArchive(handle);
  if (onCloseArchive) onCloseArchive();
}

// Tells whether the entries examined all lie under the first entry's top folder. If the folder
// "docs" comes first, the prefix is "docs/": "docs/a" matches, while "docs2/a" ends the walk with
// false. A first entry with no separator, or with one at its very start, gives false at once.
bool cls7zip::IsDoubleFolder(const QString& archivePath, qint32 maxCount) {
  const ArchiveHandle handle =
      SevenZipOpenArchive(0, ToSystemCodePage(archivePath), 0, listingPassword_);
  SevenZipEntry entry;
  bool answer = false;
  if (handle != 0 && SevenZipFindFirst(handle, QByteArrayLiteral("*.*"), entry) == 0) {
    // A folder entry stands for its own path with the separator after it, so that an
    // archive that lists its top folder first still counts as one folder.
    auto pathOf = [](const SevenZipEntry& e) {
      return e.folder ? e.fileName + QLatin1Char('/') : e.fileName;
    };
    const QString first = pathOf(entry);
    const qsizetype sep = first.indexOf(QLatin1Char('/'));
    const QString prefix = sep < 0 ? QString() : first.left(sep + 1);
    if (!prefix.isEmpty() && prefix != QLatin1String("/")) {
      qint32 matches = 0;
      int rc = 0;
      while (rc == 0) {
        if (!pathOf(entry).startsWith(prefix, Qt::CaseSensitive)) {
          answer = false;
          break;
        }
        answer = true;
        // The count is 1 at the first comparison, so a limit of 2 stops with true after the second
        // match and later entries are not examined.
        if (++matches == maxCount) break;  // a maximum of 0 or less: no limit
        rc = SevenZipFindNext(handle, entry);
      }
    }
  }
  SevenZipCloseArchive(handle);
  return answer;
}

}  // namespace qv

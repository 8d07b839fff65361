#pragma once
// The thin binding over the archiver library: texts to and from the system code page, one
// command line, and the walk over an archive's entries with the current entry as
// properties and an event per entry.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

#include "archive/seven_zip.h"

namespace qv {

class cls7zip {
 public:
  // Runs the command line; output holds as many characters as the library may write and
  // receives its text output. The library's result. password: the password of a bare "-p"
  // of the line, for one the line cannot carry. control stops the command and masks what it
  // creates.
  qint32 SendDLLCommand(WindowHandle window, const QString& commandLine, QString& output,
                        const std::optional<QString>& password = std::nullopt,
                        const ArchiverControl& control = {});
  // The same for a command given by its parts, each of which reaches the archiver as it is.
  qint32 SendDLLCommand(WindowHandle window, const SevenZipCommand& parts, QString& output,
                        const std::optional<QString>& password = std::nullopt,
                        const ArchiverControl& control = {});
  // The password of the archives read below, for those whose headers are encrypted.
  void SetListingPassword(const std::optional<QString>& password) { listingPassword_ = password; }
  qint32 GetArchiveType(const QString& archivePath);
  qint32 GetFileCount(const QString& archivePath);
  static QString DelNullChr(const QString& text);
  // Walks the entries: onFindArchive, onOpenArchive once per entry with the running count
  // (0 for the first), onCloseArchive.
  void OpenArchive(const QString& archivePath);
  // Whether every entry lies under one top folder; stops with true after maxCount matches.
  bool IsDoubleFolder(const QString& archivePath, qint32 maxCount);

  // The current entry.
  const QString& FileName() const { return fileName_; }
  const QString& FileSize() const { return fileSize_; }
  const QString& FileCompSize() const { return fileCompSize_; }
  const QString& FileRatio() const { return fileRatio_; }
  QString FileType() const { return QStringLiteral("7-Zip"); }
  const QString& FileAttr() const { return fileAttr_; }
  const QString& FileCRC() const { return fileCrc_; }
  quint16 FILETIME() const { return fileTime_; }
  quint16 FileDate() const { return fileDate_; }
  // 64-bit sizes of the current entry, beyond the texts.
  qint64 OriginalSize() const { return originalSize_; }
  qint64 CompressedSize() const { return compressedSize_; }

  // Progress of a library call; the calls in use report none, so these stay empty.
  const QString& ProcessArcName() const { return processArcName_; }
  const QString& ProcessSourceName() const { return processSourceName_; }
  const QString& ProcessDestName() const { return processDestName_; }
  qint32 ProcessWriteSize() const { return 0; }
  qint32 ProcessFileSize() const { return 0; }

  std::function<void()> onFindArchive;
  std::function<void(qint32& count)> onOpenArchive;
  std::function<void()> onCloseArchive;
  std::function<void(qint16& state, bool& cancel)> onProcessing;  // never raised

  // The record's texts: size as decimal, ratio as "45.3 %" (user's decimal separator), CRC
  // as eight hexadecimal digits, attributes in upper case.
  void SetCurrentEntry(const SevenZipEntry& entry);
  static QString RatioText(quint16 ratio);
  static QString CrcText(quint32 crc);

 private:
  QString fileName_, fileSize_, fileCompSize_, fileRatio_, fileAttr_, fileCrc_;
  quint16 fileTime_ = 0;
  quint16 fileDate_ = 0;
  qint64 originalSize_ = 0;
  qint64 compressedSize_ = 0;
  std::optional<QString> listingPassword_;
  QString processArcName_, processSourceName_, processDestName_;
};

}  // namespace qv

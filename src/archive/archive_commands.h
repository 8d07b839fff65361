#pragma once
// The archive facade the program uses: runs a command given by its parts (each reaches the
// archiver as an argument of its own; the assembled line is only shown), decides whether a file is
// an archive the library handles, and copies an archive's entries into a table of texts.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "archive/seven_zip_binding.h"

namespace qv {

// Archive kind codes of CheckFile and OpenArchive.
constexpr qint32 kArc7z = 15;
constexpr qint32 kArcZip = 16;
constexpr qint32 kArcEncryptedFlag = 512;
constexpr qint32 kArcZipEncrypted = kArcZip + kArcEncryptedFlag;  // 528
constexpr qint32 kArcNone = -1;  // not an archive, unsupported, or no archiver
constexpr qint32 kArcEmpty = -2;
constexpr qint32 kArcUnreadable = -3;

class ClsArc {
 public:
  ClsArc();
  ClsArc(const ClsArc&) = delete;
  ClsArc& operator=(const ClsArc&) = delete;

  void SetHwnd(WindowHandle hwnd) { hwnd_ = hwnd; }
  // The request that stops the commands of the run under way (none: never stopped).
  void SetCancel(const CancelFlag* cancel) { control_.cancel = cancel; }
  // Permission bits that what the next commands create never gets.
  void SetCreationMask(unsigned int mask) { control_.creationMask = mask; }
  const QString& Command() const { return command_; }
  void SetCommand(const QString& v) { command_ = v; }
  const QString& Switch() const { return switch_; }
  void SetSwitch(const QString& v) { switch_ = v; }
  const QString& param1() const { return param1_; }
  void Setparam1(const QString& v) { param1_ = v; }
  const QString& param2() const { return param2_; }
  void Setparam2(const QString& v) { param2_ = v; }
  const QString& Param3() const { return param3_; }
  void SetParam3(const QString& v) { param3_ = v; }
  const QString& ResultBuffer() const { return resultBuffer_; }
  void SetResultBuffer(const QString& v) { resultBuffer_ = v; }
  qint32 BufferSize() const { return bufferSize_; }
  void SetBufferSize(qint32 v) { bufferSize_ = v; }
  // A password for the next command that travels beside the command line, for one that the
  // line cannot carry (it holds a double quote); the Switch then ends with a bare "-p".
  // DoCommand forgets it.
  void SetPassword(const std::optional<QString>& password) { password_ = password; }
  // The password for reading the entries of archives whose headers are encrypted (CheckFile,
  // OpenArchive, GetFileCount, IsDoubleFolder); kept until changed.
  void SetListingPassword(const std::optional<QString>& password) {
    zip_.SetListingPassword(password);
  }
  // The last assembled command line, a password in it shown as "-p***". It is only shown:
  // the archiver never reads this line.
  const QString& DebugCommand() const { return debugCommand_; }

  // Index of the last table element; -1 when the table is empty.
  qint32 ArrayCount() const { return qint32(table_.size()) - 1; }
  // The texts of table element index (0-based); empty outside the table.
  QString FileName(qint32 index) const { return Text(index, 0); }
  QString FileSize(qint32 index) const { return Text(index, 1); }
  QString FileDateTime(qint32 index) const { return Text(index, 2); }
  QString FileCompSize(qint32 index) const { return Text(index, 3); }
  QString FileRatio(qint32 index) const { return Text(index, 4); }
  QString FileType(qint32 index) const { return Text(index, 5); }
  QString FileCRC(qint32 index) const { return Text(index, 6); }
  QString FileAttr(qint32 index) const { return Text(index, 7); }

  // Progress of a library call, which the calls in use never report.
  const QString& ArcName() const { return arcName_; }
  const QString& SourceName() const { return sourceName_; }
  const QString& DestName() const { return destName_; }
  qint64 pWriteSize() const { return pWriteSize_; }
  qint64 pFileSize() const { return pFileSize_; }

  // Sends the assembled line when mode is kArc7z or kArcZip; otherwise calls nothing and
  // returns 0.
  qint32 DoCommand(qint32 mode);
  // The archive kind code of a file.
  qint32 CheckFile(const QString& path);
  // Fills the entry table; the kind code of the file (512 taken off).
  qint32 OpenArchive(const QString& path);
  qint32 GetFileCount(const QString& path);
  bool IsDoubleFolder(const QString& path, qint32 maxCount);

  // The text in double quotes when it holds a comma or a blank; nothing is escaped.
  static QString QuoteArg(const QString& text);
  // MS-DOS date and time words as "2007/05/03 14:05:06"; empty when the date word is 0.
  static QString DosDateTimeText(quint16 date, quint16 time);
  // The first bytes of a file into buffer (256 bytes, or 262,144 for an executable, of
  // which 255 resp. 262,143 are read); 0 or a negative kind code.
  static qint32 ReadHeader(const QString& path, QByteArray& buffer);
  static bool HasArchiveSignature(const QByteArray& buffer);
  // A file the system would run: an ELF or MS-DOS/Windows executable (self-extracting
  // archives), or any file with an execute permission bit.
  static bool IsExecutableFile(const QString& path);

  // The entry events of the binding, passed on; the per-entry event carries the fill
  // cursor.
  std::function<void()> onFindArchive;
  std::function<void(qint32 cursor)> onOpenArchive;
  std::function<void()> onCloseArchive;

 private:
  using Element = std::array<QString, 8>;
  QString Text(qint32 index, int field) const;
  static qint32 WithoutEncryptedFlag(qint32 code) {
    return code > kArcEncryptedFlag ? code - kArcEncryptedFlag : code;
  }

  cls7zip zip_;
  WindowHandle hwnd_ = 0;
  ArchiverControl control_;
  QString command_, switch_, param1_, param2_, param3_;
  QString resultBuffer_, debugCommand_;
  std::optional<QString> password_;
  qint32 bufferSize_ = 256;
  qint32 cursor_ = 0;
  std::vector<Element> table_;
  QString arcName_, sourceName_, destName_;
  qint64 pWriteSize_ = 0;
  qint64 pFileSize_ = 0;
};

}  // namespace qv

#pragma once
// The archiver library's functions, carried out by the 7-Zip command-line program. Texts
// cross in the system code page, as with the library. Every call waits for the program
// while pumping window messages; "SevenZip" stops it when the run is cancelled.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "archive/archive_listing.h"
#include "archive/seven_zip_invocation.h"

namespace qv {

class CancelFlag;

// How the archiver runs besides its command: the request that stops it (none: never), and
// the permission bits that files and folders it creates never get.
struct ArchiverControl {
  const CancelFlag* cancel = nullptr;
  unsigned int creationMask = 0;
};

using WindowHandle = quintptr;
using ArchiveHandle = qint32;

// Results when the program cannot be found or did not run, and when it was stopped.
constexpr int kSevenZipMissing = -1;
constexpr int kSevenZipStopped = 255;

// Runs a command line ("a", "x", ...). output becomes size bytes: the program's text output,
// cut to size - 1 bytes, then NULs. 0 on success, otherwise the program's exit status,
// kSevenZipStopped when cancelled (also when the user declines to give a password), or
// kSevenZipMissing. Extracting an encrypted archive asks the user for its password (unless
// the line has one) and checks it before anything is written. password, when given, is the
// password of a bare "-p" of the line: one that no command line can carry (a double quote
// in it) travels beside the line. control stops the program and masks what it creates.
int SevenZip(WindowHandle window, const QByteArray& commandLine, QByteArray& output, int size,
             const std::optional<QString>& password = std::nullopt,
             const ArchiverControl& control = {});

// As SevenZip for a command given by its parts (TranslateCommand): every value reaches the
// program as one argument of its own, whatever characters it holds. The program's own
// calls go this way; a line is only ever split for SevenZip above.
int SevenZipCommandRun(WindowHandle window, const SevenZipCommand& parts, QByteArray& output,
                       int size, const std::optional<QString>& password = std::nullopt,
                       const ArchiverControl& control = {});

// The reads of an archive's entries below take the archive's password, when known, for an
// archive whose headers are encrypted (it goes through standard input; without it such an
// archive shows no entries).
// 1 ZIP, 2 7z, 0 any other or no archive, kSevenZipMissing.
int SevenZipGetArchiveType(const QByteArray& archivePath,
                           const std::optional<QString>& password = std::nullopt);
// Number of entries; kSevenZipMissing when the program is missing or the archive cannot be
// read.
int SevenZipGetFileCount(const QByteArray& archivePath,
                         const std::optional<QString>& password = std::nullopt);

// Reads the archive's entries; 0 when it cannot be opened.
ArchiveHandle SevenZipOpenArchive(WindowHandle window, const QByteArray& archivePath, int mode,
                                  const std::optional<QString>& password = std::nullopt);
// 0 when the record was filled, -1 when there are no (more) entries. "*.*" and "*" match
// every entry, other patterns are matched against the path.
int SevenZipFindFirst(ArchiveHandle archive, const QByteArray& wildcard, SevenZipEntry& entry);
int SevenZipFindNext(ArchiveHandle archive, SevenZipEntry& entry);
void SevenZipCloseArchive(ArchiveHandle archive);

// The technical listing of an archive (no password given: the listing of an archive whose
// headers are encrypted reports only that). A password goes through standard input.
ArchiveListing ListArchive(const QString& archivePath,
                           const std::optional<QString>& password = std::nullopt);

// Tests every entry of the archive with the password (given on standard input, never on the
// command line). True when 7-Zip finds the archive whole.
bool TestArchive(const QString& archivePath, const QString& password,
                 const CancelFlag* cancel = nullptr);

// The listing of an archive as the type check and the entry walk see it (read once while
// the archive stays unchanged, see below).
std::shared_ptr<const ArchiveListing> SharedArchiveListing(
    const QString& archivePath, const std::optional<QString>& password = std::nullopt);

// The type check, the entry count, the entry walk and the password check of a read share
// the last listing read while the archive stays unchanged on disk (same file, size and
// times), so that one archive is listed once. This releases it.
void ForgetArchiveListing();

}  // namespace qv

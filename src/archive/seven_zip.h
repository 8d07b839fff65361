#pragma once
// Reading archives through the 7-Zip program: the listing of an archive's entries, the test
// of an archive with its password, and the kind of a file (is it an archive the program
// handles).
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "archive/archive_listing.h"

namespace qv {

class CancelFlag;

// The technical listing of an archive (no password given: the listing of an archive whose
// headers are encrypted reports only that). A password goes through standard input.
ArchiveListing ListArchive(const QString& archivePath,
                           const std::optional<QString>& password = std::nullopt,
                           const CancelFlag* cancel = nullptr);

// Tests every entry of the archive with the password (given on standard input, never on the
// command line). True when 7-Zip finds the archive whole.
bool TestArchive(const QString& archivePath, const QString& password,
                 const CancelFlag* cancel = nullptr);

// The listing of an archive, read once while the archive stays unchanged on disk (same
// file, size and times): the kind check and the run's listing of its new archive share it.
// A 7z header is read directly when it can be; the program lists everything else. password
// opens an archive whose headers are encrypted.
std::shared_ptr<const ArchiveListing> SharedArchiveListing(
    const QString& archivePath, const std::optional<QString>& password = std::nullopt);
// Releases the listing kept by SharedArchiveListing.
void ForgetArchiveListing();

enum class ArchiveKind {
  SevenZip,
  Zip,
  EncryptedZip,  // a ZIP archive whose first local header is marked encrypted
  None,          // not an archive, an unsupported type, or no 7-Zip program
  Empty,         // the file is empty
  Unreadable,    // the file cannot be read (missing, a folder, a link, a device)
};

// Whether the kind is an archive the program reads.
inline bool IsArchive(ArchiveKind kind) {
  return kind == ArchiveKind::SevenZip || kind == ArchiveKind::Zip ||
         kind == ArchiveKind::EncryptedZip;
}

// The kind of a file: its first bytes (256, or 262,144 for an executable: a self-extracting
// archive) must hold a 7z or ZIP signature, and the program must list it as one. password
// opens a 7z archive whose headers are encrypted.
ArchiveKind CheckArchive(const QString& path,
                         const std::optional<QString>& password = std::nullopt);

// A file the system would run: an ELF or MS-DOS/Windows executable (self-extracting
// archives), or any file with an execute permission bit.
bool LooksExecutable(const QString& path);

}  // namespace qv

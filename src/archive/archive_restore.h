#pragma once
// The restore of a compressed job: the dated archives of a folder, and the extraction of one
// of them. What the user must be asked (a password) comes through a callback; what happened
// comes back as a report, which the caller shows.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qv {

struct RunContext;

// The "*.7z" files of the folder (no folder named so), in the folder listing's order; empty
// when there is none or the folder cannot be read.
QStringList ArchivesIn(const QString& folder);

// A password request for an encrypted archive: the archive's file name, and whether a
// password given before was wrong. nullopt: the user declined.
struct PasswordRequest {
  QString archiveName;
  bool retry = false;
};
using PasswordAsker = std::function<std::optional<QString>(const PasswordRequest&)>;

struct ExtractionReport {
  // Nothing was restored because no working folder could be made in the target (the
  // target's path).
  QString noWorkFolderIn;
  // The archive is damaged: unreadable as a whole (no names), or the named entries failed
  // their check and were not restored while the others were.
  bool damaged = false;
  std::vector<QByteArray> damagedNames;
  // Entries that could not be written into place.
  std::vector<QByteArray> unwrittenNames;
  // Every password given was wrong (or every encrypted file is damaged): nothing restored.
  bool wrongPassword = false;
};

// Extracts the archive into the target folder; nothing when the target is empty or the file
// is no archive the program reads. The program extracts into a private folder made inside the
// target; each entry is then moved into place by descriptor, never through a link (a link
// where a folder belongs is replaced by the folder), replacing files as RestoreMode says, and
// links are made with their stored text. Files that fail their check are never moved, and a
// damaged archive is told apart from a wrong password. An encrypted archive asks askPassword
// up to three times. Folders made count into the run's counts; its cancel request stops the
// extraction.
ExtractionReport UnpackArchive(RunContext& run, const QString& archivePath,
                               const QString& targetFolder, const PasswordAsker& askPassword);

}  // namespace qv

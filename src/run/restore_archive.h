#pragma once
// The user's side of restoring a compressed job: choosing one of the archives, the password
// of an encrypted one, and what the extraction found.
#include <QString>

namespace qv {

struct RunContext;

// Lets the user choose one of the "*.7z" files of the folder (Prompts().ChoosePath); the
// chosen path, or empty when there is none or nothing was chosen.
QString ListArchives(const QString& folder);

// Extracts the archive into the target folder (UnpackArchive), asking for its password
// when it is encrypted and telling the user of a damaged archive, of files that could not
// be written and of a wrong password.
void ExtractArchive(RunContext& run, const QString& archivePath, const QString& targetFolder);

}  // namespace qv

#pragma once
// The restore of a compressed job: choosing one of the dated archives and extracting it.
#include <QString>

namespace qv {

// Lists the "*.7z" files of the folder and lets the user choose one (Prompts().ChoosePath);
// the chosen path, or empty when there is none or nothing was chosen.
QString ListArchives(const QString& folder);

// Extracts the archive into the target folder; nothing when the target is empty.
void ExtractArchive(const QString& archivePath, const QString& targetFolder);

}  // namespace qv

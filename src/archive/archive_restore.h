#pragma once
// The restore of a compressed job: choosing one of the dated archives and extracting it.
#include <QString>

namespace qv {

struct RunContext;

// Lists the "*.7z" files of the folder and lets the user choose one (Prompts().ChoosePath);
// the chosen path, or empty when there is none or nothing was chosen.
QString ListArchives(const QString& folder);

// Extracts the archive into the target folder; nothing when the target is empty. The program
// extracts into a private folder made inside the target; each entry is then moved into place
// by descriptor, never through a link (a link where a folder belongs is replaced by the
// folder), replacing files as RestoreMode says, and links are made with their stored text.
// Files that fail their check are never moved; the user is told which, and a damaged archive
// is told apart from a wrong password. Folders made count into the run's counts; its
// cancel request stops the extraction.
void ExtractArchive(RunContext& run, const QString& archivePath, const QString& targetFolder);

}  // namespace qv

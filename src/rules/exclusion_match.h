#pragma once
// Whether a copy run leaves a file or a folder alone (ExcRules, ExcFolderRules).
#include <QString>

namespace qv {

struct ExclusionRules;

// False whenever the rules' ExclusionsEnabled is off. Otherwise an empty (or all-blank) path
// is excluded, and a path is excluded when an enabled rule's drive, folder and file keys are
// matched by the path's.
bool IsExcludedFile(const ExclusionRules& exclusions, const QString& path);

// As IsExcludedFile for a folder path ("/" added when missing) against the folder rules,
// by drive and folder only.
bool IsExcludedFolder(const ExclusionRules& exclusions, const QString& path);

}  // namespace qv

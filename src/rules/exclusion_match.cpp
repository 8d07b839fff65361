#include "rules/exclusion_match.h"

#include "rules/exclusions.h"
#include "rules/text_lines.h"
#include "util/wildcard.h"

namespace qv {
namespace {

// Both sides are lower case. A key equal to the rule's text matches too, so that a mount
// point or a name holding "[" or "#" still matches a rule written for it.
bool KeyMatches(QStringView key, const QString& ruleKey) {
  if (ruleKey.size() == 1 && ruleKey[0] == QLatin1Char('*')) return true;
  return key == ruleKey || WildcardMatch(key, ruleKey);
}

bool DriveAndFolderMatch(const ExcRule& rule, QStringView driveKey, QStringView folderKey) {
  return rule.Enabled && KeyMatches(driveKey, rule.DriveKey) &&
         KeyMatches(folderKey, rule.FolderKey);
}

// The keys of the folder part of the last file path asked about: the files of one folder
// come one after another, so their common part is worked out once.
struct FolderKeys {
  bool valid = false;
  QString drive;
  QString folder;
  QString driveKey;
  QString folderKey;
};

const FolderKeys& KeysOfFolder(QString drive, QStringView folder) {
  static FolderKeys cache;
  if (!cache.valid || cache.drive != drive || cache.folder != folder) {
    cache.folder = folder.toString();
    cache.driveKey = drive.toLower();
    cache.folderKey = NormalizeFolderPattern(cache.folder);
    cache.drive = std::move(drive);
    cache.valid = true;
  }
  return cache;
}

}  // namespace

bool IsExcludedFile(const ExclusionRules& exclusions, const QString& path) {
  if (!exclusions.ExclusionsEnabled) return false;
  if (TrimBlanks(path).isEmpty()) return true;
  ExcDriveSplit split = SplitExcDrive(path);
  const QStringView rest = QStringView(path).mid(split.restStart);
  const qsizetype fileStart = rest.lastIndexOf(QLatin1Char('/')) + 1;
  const FolderKeys& keys = KeysOfFolder(std::move(split.drive), rest.left(fileStart));
  const QString fileKey = rest.mid(fileStart).toString().toLower();
  for (const ExcRule& rule : exclusions.ExcRules)
    if (DriveAndFolderMatch(rule, keys.driveKey, keys.folderKey) &&
        KeyMatches(fileKey, rule.FileKey))
      return true;
  return false;
}

bool IsExcludedFolder(const ExclusionRules& exclusions, const QString& path) {
  if (!exclusions.ExclusionsEnabled) return false;
  if (TrimBlanks(path).isEmpty()) return true;
  const ExcPathKey key =
      SplitExcPath(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
  for (const ExcRule& rule : exclusions.ExcFolderRules)
    if (DriveAndFolderMatch(rule, key.DriveKey, key.FolderKey)) return true;
  return false;
}

}  // namespace qv

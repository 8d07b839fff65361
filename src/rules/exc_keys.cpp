/*
 * Splits a path into drive, folder and file and derives the lower-case keys that exclusion rules
 * are matched by. The drive is cut off first, the last "/" of the rest then separates folder from
 * file, and the folder key goes through the same normalization for any caller.
 */
#include "rules/exc_keys.h"

#include "platform/mount_table.h"
#include "rules/text_lines.h"

namespace qv {
namespace {
const QChar kSep = QLatin1Char('/');
const QChar kStar = QLatin1Char('*');
}  // namespace

QString NormalizeFolderPattern(const QString& text) {
  // The common keys are shared rather than made anew for every rule.
  static const QString kEvery = QStringLiteral("*"), kRoot = QStringLiteral("/"),
                       kAnyFolder = QStringLiteral("*/");
  const QStringView trimmed = TrimBlanks(text);
  if (trimmed.isEmpty()) return kAnyFolder;
  if (trimmed == kEvery) return kEvery;
  if (trimmed == kRoot) return kRoot;
  QString key = trimmed.toString().toLower();
  if (key == QStringLiteral("/") || key == QStringLiteral("*")) return key;
  // A bare name thus matches at any depth, while a leading "/" keeps the pattern tied to the start
  // of the rest: "/Recycler/" becomes "/recycler/".
  if (!key.startsWith(kSep) && !key.startsWith(kStar)) key.prepend(QStringLiteral("*/"));
  if (!key.endsWith(kSep) && !key.endsWith(kStar)) key.append(QStringLiteral("/*"));
  return key;
}

ExcDriveSplit SplitExcDrive(const QString& path) {
  const qsizetype n = path.size();
  if (n >= 3 && path[0] == kSep && path[1] == kSep && path[2] != kSep) {
    // //server/share: the share belongs to the drive, so that a rule for one share can
    // match its paths.
    const qsizetype serverEnd = path.indexOf(kSep, 2);
    if (serverEnd < 0) return {path, n};
    qsizetype shareEnd = path.indexOf(kSep, serverEnd + 1);
    if (shareEnd < 0) shareEnd = n;
    // An empty share name is not taken into the drive: "//server//x" gives "//server" and the rest
    // "//x".
    if (shareEnd == serverEnd + 1) return {path.left(serverEnd), serverEnd};
    return {path.left(shareEnd), shareEnd};
  }
  if (n > 0 && path[0] == kSep) {
    const QString mount = MountPointOf(path);
    // For the root mount nothing is cut off, so the rest keeps its leading "/", just as
    // "/mnt/usb/Temp/a" mounted at "/mnt/usb" leaves "/Temp/a".
    if (mount == QStringLiteral("/") || !path.startsWith(mount)) return {mount, 0};
    return {mount, mount.size()};
  }
  return {QString(), 0};
}

ExcPathKey SplitExcPath(const QString& path) {
  ExcPathKey key;
  key.Path = path;
  ExcDriveSplit split = SplitExcDrive(path);
  key.Drive = std::move(split.drive);
  const QStringView rest = QStringView(path).mid(split.restStart);
  const qsizetype lastSep = rest.lastIndexOf(kSep);
  // Without any "/" lastSep is -1, so the folder is empty and the whole rest becomes the file.
  key.Folder = rest.left(lastSep + 1).toString();
  key.File = rest.mid(lastSep + 1).toString();
  key.DriveKey = key.Drive.toLower();
  key.FolderKey = NormalizeFolderPattern(key.Folder);
  key.FileKey = key.File.toLower();
  return key;
}

}  // namespace qv

/*
 * Takes paths apart as text, with / as the separator. PathKindOf tells ftp addresses and //
 * network paths from local ones, and the root functions depend on it to choose their rule. For an
 * absolute local path the root is the mount point, so those answers follow the current mount
 * snapshot.
 */
#include "platform/path_helpers.h"

#include <QFile>

#include "platform/file_record.h"
#include "platform/mount_table.h"
#include "util/name_codec.h"

namespace qv {

namespace {
constexpr QChar kSep = QLatin1Char('/');
}

qint32 PathKindOf(const QString& path) {
  if (path.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) return kPathFtp;
  if (path.startsWith(QLatin1String("//"))) return kPathNetwork;
  return kPathLocal;
}

QString AddBackslash(const QString& path) {
  if (path.endsWith(kSep)) return path;
  return path + kSep;
}

QString GetFileName(const QString& path) {
  const qsizetype i = path.lastIndexOf(kSep);
  return i < 0 ? QString() : path.mid(i + 1);
}

// The result keeps its closing slash: /a/b gives /a/, but /a/ gives /a/ again, so a caller that
// climbs must remove the slash first.
QString GetParentFolder(const QString& path) {
  const qsizetype i = path.lastIndexOf(kSep);
  if (i < 0) return {};
  QString result = path.left(i + 1);
  if (result == QLatin1String("http://")) result = path;
  if (!result.endsWith(kSep)) result += kSep;
  return result;
}

QString GetPathRoot(const QString& path) {
  const QString p = AddBackslash(path);
  if (PathKindOf(p) == kPathNetwork) {
    // "//server/share/": up to the separator that ends the share name.
    const qsizetype server = p.indexOf(kSep, 2);
    // For //srv/share/dir the two searches find the slashes at 5 and 11, which gives //srv/share/;
    // with no share name the whole path is returned.
    const qsizetype share = server < 0 ? -1 : p.indexOf(kSep, server + 1);
    return share < 0 ? p : p.left(share + 1);
  }
  if (p.startsWith(kSep)) return MountPointOf(p);
  const qsizetype slash = p.indexOf(kSep);
  const qsizetype colon = p.indexOf(QLatin1Char(':'));
  if (colon > 1 && colon < slash) return p.left(colon + 1);  // a scheme such as "ftp:"
  return p.left(slash + 1);
}

bool IsRootPath(const QString& path) {
  if (path.isEmpty()) return false;
  const QString p = AddBackslash(path);
  // With the slash added, //srv/ has three separators and is a root; //srv/share/ has four and is
  // not.
  if (PathKindOf(p) == kPathNetwork) return p.count(kSep) <= 3;
  if (!p.startsWith(kSep)) return false;
  return IsMountPoint(p);
}

void SplitSearchPath(const QString& spec, FileSearchRec& record) {
  record.Kind = PathKindOf(spec);
  if (record.Kind == kPathFtp) return;
  // The search starts before the last character, so a closing slash is passed over: /a/b/ gives
  // the folder /a/. In a network path the two leading slashes do not count, and //srv leaves
  // Folder empty.
  const qsizetype i = spec.size() >= 2 ? spec.lastIndexOf(kSep, spec.size() - 2) : -1;
  const qsizetype minimum = record.Kind == kPathNetwork ? 2 : 0;
  record.Folder = i >= minimum ? spec.left(i + 1) : QString();
}

QByteArray ApiPath(const QString& path, bool /*allowLong*/) { return NameToBytes(path); }

QString GetSourceFolderName(const QString& path) {
  QStringView p(path);
  // One closing slash is dropped, so /home/u/ gives u; / alone gives an empty name.
  if (p.endsWith(QLatin1Char('/'))) p.chop(1);
  const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) return p.mid(slash + 1).toString();
  return p.left(1).toString();
}

}  // namespace qv

/*
 * Gives the folder walks their file-type filter, folder attributes, a containment test and
 * labelled folder texts. A FileTypeChoice turns the job's type list either into the patterns to
 * look for or, when types are skipped, into a list that LeavesOut matches name by name. The two
 * strip texts each keep the text of the last folder asked for.
 */
#include "engine/walk_support.h"

#include <fcntl.h>

#include <cstdlib>

#include "engine/file_copier.h"
#include "engine/run_context.h"
#include "engine/run_pacing.h"
#include "logs/run_log.h"
#include "model/backup_job.h"
#include "platform/file_api.h"
#include "platform/path_helpers.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"
#include "util/patterns.h"
#include "util/progress_sink.h"

namespace qv {

FileTypeChoice::FileTypeChoice(const BackupJob& job) : exclude(job.SkipFileTypes) {
  const bool blank = job.FileTypes.trimmed().isEmpty();
  // With FileTypes "*.tmp" and exclude set, patterns becomes "*.*" and "*.tmp" goes to fileTypes_;
  // a blank list leaves nothing out.
  patterns = exclude || blank ? QStringLiteral("*.*") : job.FileTypes;
  everyName = patterns == QStringLiteral("*.*");
  if (exclude && !blank) fileTypes_ = job.FileTypes;
}

bool FileTypeChoice::LeavesOut(const QString& name) const {
  return !fileTypes_.isEmpty() && MatchPatterns(name, fileTypes_);
}

namespace {

constexpr quint32 kUnreadFolderAttributes = kAttrNormal | kAttrDirectory;               // 144
constexpr quint32 kRootFolderAttributes = kAttrNormal | kAttrArchive | kAttrDirectory;  // 176

QString RealPathOf(const QString& path) {
  const QByteArray resolved = sys::RealPath(ApiPath(path));
  if (resolved.isEmpty()) return {};
  return AddBackslash(NameFromBytes(resolved));
}

}  // namespace

quint32 FolderAttributesFor(const QString& sourceFolder) {
  if (IsRootPath(sourceFolder)) return kRootFolderAttributes;
  const quint32 attributes = *ApiGetAttr(sourceFolder);
  return attributes == kInvalidAttributes ? kUnreadFolderAttributes : attributes;
}

// Both resolved paths end in a separator, so /a/bc is not inside /a/b, while a folder is inside
// itself. A path that cannot be resolved gives false.
bool ResolvesInside(const QString& inner, const QString& outer) {
  const QString a = RealPathOf(inner);
  const QString b = RealPathOf(outer);
  return !a.isEmpty() && !b.isEmpty() && a.startsWith(b);
}

QString FolderOf(const FileSearchRec& r) {
  return r.Folder.isEmpty() ? GetParentFolder(r.FullPath) : r.Folder;
}

namespace {

struct CachedText {
  QString key;
  QString text;
  // The prefix is not part of the key, so each cache must serve one prefix. A later call for
  // another folder changes the text behind the returned reference.
  const QString& For(const QString& prefix, const QString& folder) {
    if (text.isEmpty() || (!folder.isSharedWith(key) && folder != key)) {
      key = folder;
      text = prefix + folder;
    }
    return text;
  }
};

}  // namespace

const QString& SourceStripText(const QString& folder) {
  static CachedText cache;
  return cache.For(QStringLiteral("來源目錄："), folder);
}

const QString& DestinationStripText(const QString& folder) {
  static CachedText cache;
  return cache.For(QStringLiteral("目標目錄："), folder);
}

}  // namespace qv

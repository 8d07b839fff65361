#include "archive/archive_restore.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

#include "archive/seven_zip.h"
#include "archive/seven_zip_runner.h"
#include "engine/ensure_folder.h"
#include "engine/part_names.h"
#include "engine/restore.h"
#include "engine/run_context.h"
#include "engine/unfinished_runs.h"
#include "platform/file_search.h"
#include "platform/file_status.h"
#include "platform/own_files.h"
#include "platform/posix_fs.h"
#include "util/run_control.h"

namespace qv {
namespace {

constexpr quint32 kNewFolderAttributes = 144;
constexpr int kPasswordAttempts = 3;
constexpr int kFatalStatus = 2;  // the program's status for an error (1 is a warning)

// One entry of the archive as its technical listing gives it; the path is the program's
// bytes ("/"-separated), as it names the entry in its messages and on disk.
struct Entry {
  QByteArray path;
  bool folder = false;
  bool link = false;
  bool encrypted = false;
  qint64 size = 0;
};

struct Listing {
  bool opened = false;
  bool wrongPassword = false;  // the headers are encrypted and the password opened none
  std::vector<Entry> entries;
  bool anyEncrypted = false;
};

Listing ReadListing(const QString& archive, const std::optional<QString>& password,
                    const CancelFlag* cancel) {
  const ArchiveListing read = ListArchive(archive, password, cancel);
  Listing listing;
  listing.opened = read.opened;
  listing.wrongPassword = !read.opened && read.headersEncrypted;
  listing.anyEncrypted = read.anyEncrypted();
  listing.entries.reserve(read.entries.size());
  for (const SevenZipEntry& e : read.entries)
    listing.entries.push_back(
        Entry{e.fileName.toUtf8(), e.folder, e.link, e.encrypted, e.originalSize});
  return listing;
}

// What an extraction into the private folder gave.
struct Extraction {
  SevenZipResult result;
  std::set<QByteArray> damaged;        // entries the program reported failing their check
  std::set<QByteArray> passwordHints;  // of these, the ones it said may have a wrong password
  std::set<QByteArray> unwritten;      // entries it could not write (a full disk, ...)
  bool Failed(const QByteArray& path) const {
    return damaged.count(path) != 0 || unwritten.count(path) != 0;
  }
};

// The reasons the program gives for an entry whose data fails its check.
bool IsDamage(const QByteArray& reason) {
  return reason.startsWith("CRC Failed") || reason.startsWith("Data Error") ||
         reason.startsWith("Unexpected end") || reason.startsWith("Unsupported Method") ||
         reason.startsWith("Headers Error") || reason.startsWith("Unavailable data") ||
         reason.startsWith("There are some data after") || reason.contains("Wrong password");
}

Extraction ExtractInto(const QString& archive, const QString& folder,
                       const std::optional<QString>& password, const CancelFlag* cancel) {
  Extraction x;
  const QByteArray inFolder = QFile::encodeName(folder) + '/';
  auto onLine = [&](const QByteArray& line) {
    // "ERROR: CRC Failed : docs/a.txt", "ERROR: Data Error in encrypted file. Wrong
    // password? : docs/a.txt": the reason, then the entry. A file that cannot be written is
    // named by its path in the folder: "ERROR: ... : <folder>/docs/a.txt".
    if (!line.startsWith("ERROR: ")) return;
    const qsizetype sep = line.indexOf(" : ", 7);
    if (sep < 0) return;
    const QByteArray reason = line.mid(7, sep - 7);
    if (IsDamage(reason)) {
      const QByteArray name = line.mid(sep + 3);
      x.damaged.insert(name);
      if (reason.contains("Wrong password")) x.passwordHints.insert(name);
    } else if (const qsizetype at = line.indexOf(inFolder, sep); at >= 0) {
      x.unwritten.insert(line.mid(at + inFolder.size()));
    }
  };
  // Links are never made by the program (it alters their targets); they are made from their
  // stored text afterwards. The private folder is the program's working folder, not an "-o"
  // switch, in which 7-Zip would replace every "*" with the archive's name.
  SevenZipOptions o;
  o.operation = SevenZipOperation::Extract;
  o.archive = AbsolutePath(archive);
  o.switches = QStringList{QStringLiteral("-y"), QStringLiteral("-snl-")};
  o.workingFolder = folder;
  o.password = password;
  o.cancel = cancel;
  o.onLine = onLine;
  x.result = RunSevenZip(o);
  return x;
}

// The stored target text of a link entry; nullopt when it cannot be read or fails its check.
std::optional<QByteArray> LinkText(const QString& archive, const Entry& link,
                                   const std::optional<QString>& password,
                                   const CancelFlag* cancel) {
  SevenZipOptions o;
  o.operation = SevenZipOperation::Extract;
  o.archive = archive;
  o.switches = QStringList{QStringLiteral("-so"), QStringLiteral("-bso0"), QStringLiteral("-bse0"),
                           QStringLiteral("-bsp0")};
  o.names = QStringList{QString::fromUtf8(link.path)};
  o.password = password;
  o.cancel = cancel;
  o.outputLimit = 65536;
  const SevenZipResult r = RunSevenZip(o);
  if (!r.ok() || r.output.isEmpty() || r.output.contains('\0')) return std::nullopt;
  return r.output;
}

// Moves the extracted entries into the target, by descriptor and never through a link.
class Placer {
 public:
  Placer(RunContext& run, const Listing& listing, const Extraction& x) : run_(run), extraction_(x) {
    for (const Entry& e : listing.entries)
      if (e.link) links_.insert(e.path);
  }

  void MoveLevel(int fromFd, int toFd, const QByteArray& prefix) {
    std::vector<sys::DirEntry> entries;
    if (sys::ListNames(fromFd, entries) != 0) return;
    for (const sys::DirEntry& e : entries) {
      if (run_.Cancelled()) return;
      const QByteArray rel = prefix + e.name;
      const SysResult<FileStatus> st = sys::StatAt(fromFd, e.name);
      if (!st.ok()) continue;
      if (st->IsFolder()) {
        sys::Fd from, to;
        if (sys::OpenFolderAt(fromFd, e.name, from) != 0 ||
            EnsureFolderAt(run_.counts, toFd, e.name, st->Permissions() | kModeOwnerAll, to) != 0)
          continue;
        MoveLevel(from.get(), to.get(), rel + '/');
      } else if (st->IsRegular() && !extraction_.Failed(rel) && !links_.count(rel)) {
        if (!Replaces(toFd, e.name, *st)) continue;
        // Renaming replaces a link in place itself, never its target.
        sys::RenameAt(fromFd, e.name, toFd, e.name, false);
      }
    }
  }

  // Makes each link entry in place with its stored text.
  void PlaceLinks(const QString& archive, const Listing& listing,
                  const std::optional<QString>& password, int rootFd) {
    for (const Entry& e : listing.entries) {
      if (!e.link || extraction_.Failed(e.path) || run_.Cancelled()) continue;
      const std::optional<QByteArray> text = LinkText(archive, e, password, run_.cancel);
      if (!text) {
        unreadable_.push_back(e.path);
        continue;
      }
      QByteArrayList parts = e.path.split('/');
      const QByteArray leaf = parts.takeLast();
      sys::Fd folder;
      int at = rootFd;
      bool ok = !leaf.isEmpty();
      for (const QByteArray& part : parts) {
        if (!ok) break;
        sys::Fd next;
        ok = !part.isEmpty() && part != "." && part != ".." &&
             EnsureFolderAt(run_.counts, at, part, 0700, next) == 0;
        folder = std::move(next);
        at = folder.get();
      }
      if (!ok || leaf == "." || leaf == "..") continue;
      QByteArray current;
      if (run_.settings.restoreMode == 1 && sys::ReadLinkAt(at, leaf, current) == 0 &&
          current == *text)
        continue;
      if (run_.settings.restoreMode != 0 && run_.settings.restoreMode != 1) continue;
      // Made under a partial-copy name, then renamed over the name: the old entry keeps its
      // name until the link is complete.
      const QByteArray part = MakePartName();
      if (sys::MakeLinkAt(*text, at, part) != 0) continue;
      if (sys::RenameAt(at, part, at, leaf, false) != 0) sys::UnlinkAt(at, part);
    }
  }

  const std::vector<QByteArray>& Unreadable() const { return unreadable_; }

 private:
  // Whether the extracted file st replaces the entry name of the target folder: always in
  // restore mode 0, in mode 1 unless the file in place is not older and of the same size.
  bool Replaces(int toFd, const QByteArray& name, const FileStatus& st) const {
    if (run_.settings.restoreMode == 0) return true;
    if (run_.settings.restoreMode != 1) return false;
    const SysResult<FileStatus> in = sys::StatAt(toFd, name);
    if (!in.ok() || !in->IsRegular()) return true;
    const bool notOlder = in->modifiedNs >= st.modifiedNs;
    return !(notOlder && in->size == st.size);
  }

  RunContext& run_;
  const Extraction& extraction_;
  std::set<QByteArray> links_;
  std::vector<QByteArray> unreadable_;
};

// Every file with data failed its check with a hint at the password: the password is wrong.
// A right password passes at least one check (a damaged archive fails only some).
bool PasswordWasWrong(const Listing& listing, const Extraction& x) {
  bool any = false;
  for (const Entry& e : listing.entries) {
    if (e.folder || e.link || !e.encrypted || e.size == 0) continue;
    any = true;
    if (!x.passwordHints.count(e.path)) return false;
  }
  return any;
}

// Whether the program ran to its end (whatever its status): its messages tell what it did.
bool RanThrough(const SevenZipResult& r) {
  return r.status != SevenZipStatus::Stopped && r.status != SevenZipStatus::Missing;
}

// Extracts into a private folder of rootFd (path rootPath) and moves what passed its check
// into place. False when the password was wrong: nothing was moved then.
bool ExtractAndPlace(RunContext& run, const QString& archive, const Listing& listing,
                     const std::optional<QString>& password, int rootFd, const QString& rootPath,
                     ExtractionReport& report) {
  const QByteArray privateName = MakeUnpackFolderName();
  if (sys::MakeFolderAt(rootFd, privateName, 0700) != 0) {
    report.noWorkFolderIn = rootPath;
    return true;
  }
  const QString privatePath = rootPath + QLatin1Char('/') + QString::fromLocal8Bit(privateName);
  const Extraction x = ExtractInto(archive, privatePath, password, run.cancel);
  const bool ran = RanThrough(x.result);
  const bool wrong = ran && password && PasswordWasWrong(listing, x);
  if (ran && !wrong) {
    std::vector<QByteArray> damaged(x.damaged.begin(), x.damaged.end());
    // An error that names no entry (or a program that did not end normally) leaves no way to
    // tell the good files: none is moved.
    const bool trusted = (x.result.exitCode >= 0 && x.result.exitCode < kFatalStatus) ||
                         !damaged.empty() || !x.unwritten.empty();
    Placer placer(run, listing, x);
    sys::Fd from;
    if (trusted && sys::OpenFolderAt(rootFd, privateName, from) == 0) {
      placer.MoveLevel(from.get(), rootFd, QByteArray());
      placer.PlaceLinks(archive, listing, password, rootFd);
    }
    damaged.insert(damaged.end(), placer.Unreadable().begin(), placer.Unreadable().end());
    report.damaged = !trusted || !damaged.empty();
    report.damagedNames = std::move(damaged);
    report.unwrittenNames.assign(x.unwritten.begin(), x.unwritten.end());
  }
  sys::RemoveTreeAt(rootFd, privateName);
  return !wrong;
}

void ExtractOpened(RunContext& run, const QString& archive, int rootFd, const QString& rootPath,
                   const PasswordAsker& askPassword, ExtractionReport& report) {
  Listing listing = ReadListing(archive, std::nullopt, run.cancel);
  const bool needsPassword = listing.wrongPassword || listing.anyEncrypted;
  if (!needsPassword) {
    if (!listing.opened) {
      report.damaged = !run.Cancelled();
      return;
    }
    ExtractAndPlace(run, archive, listing, std::nullopt, rootFd, rootPath, report);
    return;
  }
  PasswordRequest request{QFileInfo(archive).fileName(), false};
  for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
    std::optional<QString> password = askPassword ? askPassword(request) : std::nullopt;
    if (!password) return;
    request.retry = true;
    Listing withPassword = ReadListing(archive, password, run.cancel);
    if (run.Cancelled()) return;
    if (withPassword.wrongPassword) continue;
    if (!withPassword.opened) {
      report.damaged = true;
      return;
    }
    if (ExtractAndPlace(run, archive, withPassword, password, rootFd, rootPath, report)) return;
  }
  // No file passed its check with any of the passwords: a wrong password, unless every
  // encrypted file is damaged, which no check can tell apart.
  report.wrongPassword = true;
}

}  // namespace

QStringList ArchivesIn(const QString& folder) {
  FileSearchRec r;
  SearchFirst(r, folder, QStringLiteral("*.7z"));
  QStringList paths;
  for (; r.Found; SearchNext(r))
    if (!r.IsFolder) paths.append(r.FullPath);
  SearchClose(r);
  return paths;
}

ExtractionReport UnpackArchive(RunContext& run, const QString& archivePath,
                               const QString& targetFolder, const PasswordAsker& askPassword) {
  ExtractionReport report;
  if (targetFolder.isEmpty()) return report;
  EnsureFolder(run.counts, targetFolder, kNewFolderAttributes);
  if (!IsArchive(CheckArchive(archivePath))) return report;
  QString root = targetFolder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  sys::Fd rootFd;
  // The target is the user's own path: links in it are followed; below it, never.
  if (sys::OpenFolderPath(root, true, rootFd) != 0) return report;
  SweepUnfinishedRuns(run.cancel);
  NoteRunTarget(targetFolder);
  ExtractOpened(run, archivePath, rootFd.get(), root, askPassword, report);
  ClearRunTarget(targetFolder);
  ForgetArchiveListing();
  return report;
}

}  // namespace qv

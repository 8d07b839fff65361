#include "archive/archive_restore.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>
#include <set>
#include <vector>

#include "archive/archive_commands.h"
#include "archive/seven_zip.h"
#include "archive/seven_zip_invocation.h"
#include "archive/seven_zip_locator.h"
#include "engine/ensure_folder.h"
#include "engine/part_names.h"
#include "engine/restore.h"
#include "engine/run_context.h"
#include "engine/unfinished_runs.h"
#include "platform/file_search.h"
#include "platform/posix_fs.h"
#include "platform/process_runner.h"
#include "util/prompter.h"
#include "util/pump.h"
#include "util/run_control.h"

namespace qv {
namespace {

constexpr quint32 kNewFolderAttributes = 144;
constexpr int kPasswordAttempts = 3;
constexpr int kFatalStatus = 2;  // the program's status for an error (1 is a warning)
constexpr int kNamesShown = 10;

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

// The value of a "Key = value" line of the technical listing, or nullopt.
std::optional<QByteArray> Field(const QByteArray& line, QByteArrayView key) {
  if (!line.startsWith(key) || !line.mid(key.size()).startsWith(" = ")) return std::nullopt;
  return line.mid(key.size() + 3);
}

// Runs the program in workingFolder (empty: the current one); output lines (CR and LF cut)
// go to onLine. The password, when given, goes through standard input.
ProcessResult RunSevenZip(const QStringList& arguments, const std::optional<QString>& password,
                          const std::function<void(const QByteArray&)>& onLine,
                          const CancelFlag* cancel, const QString& workingFolder = {}) {
  ProcessRequest req;
  req.program = SevenZipProgram();
  req.workingFolder = workingFolder;
  req.arguments = arguments;
  req.cancel = cancel;
  if (password) req.standardInput = password->toUtf8() + '\n';
  QByteArray pending;
  req.onOutput = [&](const QByteArray& chunk) {
    pending += chunk;
    qsizetype start = 0;
    for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1) {
      QByteArray line = pending.mid(start, nl - start);
      if (line.endsWith('\r')) line.chop(1);
      onLine(line);
    }
    pending.remove(0, start);
  };
  ProcessResult r = RunProcess(req);
  if (!pending.isEmpty()) onLine(pending);
  req.standardInput.fill('\0');
  return r;
}

// A password switch for the program: none when a password comes through standard input, an
// empty one otherwise so that the program never waits for one.
QStringList PasswordSwitch(const std::optional<QString>& password) {
  return password ? QStringList{} : QStringList{QStringLiteral("-p")};
}

Listing ReadListing(const QString& archive, const std::optional<QString>& password,
                    const CancelFlag* cancel) {
  Listing listing;
  bool inEntries = false;
  auto onLine = [&](const QByteArray& line) {
    if (line.contains("Wrong password")) listing.wrongPassword = true;
    if (line == "----------") {
      inEntries = listing.opened = true;
      return;
    }
    if (!inEntries) return;
    if (auto v = Field(line, "Path")) {
      listing.entries.push_back(Entry{*v});
      return;
    }
    if (listing.entries.empty()) return;
    Entry& e = listing.entries.back();
    if (auto v = Field(line, "Folder")) {
      e.folder = *v == "+";
    } else if (auto v = Field(line, "Size")) {
      e.size = v->toLongLong();
    } else if (auto v = Field(line, "Encrypted")) {
      e.encrypted = *v == "+";
      if (e.encrypted) listing.anyEncrypted = true;
    } else if (auto v = Field(line, "Attributes")) {
      // "A lrwxrwxrwx": the POSIX mode after the letters tells a link or a folder.
      for (const QByteArray& part : v->split(' ')) {
        if (part.size() == 10 && part[0] == 'l') e.link = true;
        if (part.size() == 10 && part[0] == 'd') e.folder = true;
      }
    }
  };
  const ProcessResult r = RunSevenZip(QStringList{QStringLiteral("l"), QStringLiteral("-slt")} +
                                          PasswordSwitch(password) + SevenZipFixedSwitches() +
                                          QStringList{QStringLiteral("--"), archive},
                                      password, onLine, cancel);
  if (!r.started || r.canceled) listing.opened = false;
  if (listing.opened) listing.wrongPassword = false;
  return listing;
}

// What an extraction into the private folder gave.
struct Extraction {
  ProcessResult result;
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
  x.result = RunSevenZip(
      QStringList{QStringLiteral("x")} + SevenZipFixedSwitches() +
          QStringList{QStringLiteral("-y"), QStringLiteral("-snl-")} + PasswordSwitch(password) +
          QStringList{QStringLiteral("--"), QFileInfo(archive).absoluteFilePath()},
      password, onLine, cancel, folder);
  return x;
}

// The stored target text of a link entry; nullopt when it cannot be read or fails its check.
std::optional<QByteArray> LinkText(const QString& archive, const Entry& link,
                                   const std::optional<QString>& password,
                                   const CancelFlag* cancel) {
  ProcessRequest req;
  req.program = SevenZipProgram();
  req.arguments = QStringList{QStringLiteral("x"), QStringLiteral("-so"), QStringLiteral("-bso0"),
                              QStringLiteral("-bse0"), QStringLiteral("-bsp0")} +
                  SevenZipFixedSwitches() + PasswordSwitch(password) +
                  QStringList{QStringLiteral("--"), archive, QString::fromUtf8(link.path)};
  req.cancel = cancel;
  req.outputLimit = 65536;
  if (password) req.standardInput = password->toUtf8() + '\n';
  ProcessResult r = RunProcess(req);
  req.standardInput.fill('\0');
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
      struct stat st;
      if (sys::StatAt(fromFd, e.name, st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        sys::Fd from, to;
        if (sys::OpenFolderAt(fromFd, e.name, from) != 0 ||
            EnsureFolderAt(run_.counts, toFd, e.name, (st.st_mode & 07777) | S_IRWXU, to) != 0)
          continue;
        MoveLevel(from.get(), to.get(), rel + '/');
      } else if (S_ISREG(st.st_mode) && !extraction_.Failed(rel) && !links_.count(rel)) {
        if (!Replaces(toFd, e.name, st)) continue;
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
  bool Replaces(int toFd, const QByteArray& name, const struct stat& st) const {
    if (run_.settings.restoreMode == 0) return true;
    if (run_.settings.restoreMode != 1) return false;
    struct stat in;
    if (sys::StatAt(toFd, name, in) != 0 || !S_ISREG(in.st_mode)) return true;
    const bool notOlder =
        in.st_mtim.tv_sec > st.st_mtim.tv_sec ||
        (in.st_mtim.tv_sec == st.st_mtim.tv_sec && in.st_mtim.tv_nsec >= st.st_mtim.tv_nsec);
    return !(notOlder && in.st_size == st.st_size);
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

QString NamesText(const std::vector<QByteArray>& names) {
  QStringList lines;
  for (size_t i = 0; i < names.size() && i < size_t(kNamesShown); ++i)
    lines.append(QString::fromUtf8(names[i]));
  if (names.size() > size_t(kNamesShown))
    lines.append(QStringLiteral("……共 %1 個檔案").arg(names.size()));
  return lines.join(QStringLiteral("\r\n"));
}

void ShowDamage(const QString& archive, const std::vector<QByteArray>& names) {
  const QString name = QFileInfo(archive).fileName();
  if (names.empty()) {
    Prompts().ShowMessage(
        QStringLiteral("壓縮檔「%1」已損壞，無法讀取，未還原任何檔案。").arg(name),
        MsgIcon::Exclamation);
    return;
  }
  Prompts().ShowMessage(
      QStringLiteral("壓縮檔「%1」已損壞（不是密碼錯誤）。下列檔案未通過檢查，沒有還原，"
                     "其餘檔案已還原：")
              .arg(name) +
          QStringLiteral("\r\n\r\n") + NamesText(names),
      MsgIcon::Exclamation);
}

void ShowUnwritten(const std::vector<QByteArray>& names) {
  Prompts().ShowMessage(QStringLiteral("下列檔案無法寫入，沒有還原：") +
                            QStringLiteral("\r\n\r\n") + NamesText(names),
                        MsgIcon::Exclamation);
}

// Extracts into a private folder of rootFd (path rootPath) and moves what passed its check
// into place. False when the password was wrong: nothing was moved then.
bool ExtractAndPlace(RunContext& run, const QString& archive, const Listing& listing,
                     const std::optional<QString>& password, int rootFd, const QString& rootPath) {
  const QByteArray privateName = MakeUnpackFolderName();
  if (sys::MakeFolderAt(rootFd, privateName, 0700) != 0) {
    Prompts().ShowMessage(
        QStringLiteral("無法在「%1」中建立暫存資料夾，未還原任何檔案。").arg(rootPath),
        MsgIcon::Exclamation);
    return true;
  }
  const QString privatePath = rootPath + QLatin1Char('/') + QString::fromLocal8Bit(privateName);
  const Extraction x = ExtractInto(archive, privatePath, password, run.cancel);
  const bool wrong =
      x.result.started && !x.result.canceled && password && PasswordWasWrong(listing, x);
  if (x.result.started && !x.result.canceled && !wrong) {
    std::vector<QByteArray> damaged(x.damaged.begin(), x.damaged.end());
    // An error that names no entry leaves no way to tell the good files: none is moved.
    const bool trusted =
        x.result.exitCode < kFatalStatus || !damaged.empty() || !x.unwritten.empty();
    Placer placer(run, listing, x);
    sys::Fd from;
    if (trusted && sys::OpenFolderAt(rootFd, privateName, from) == 0) {
      placer.MoveLevel(from.get(), rootFd, QByteArray());
      placer.PlaceLinks(archive, listing, password, rootFd);
    }
    damaged.insert(damaged.end(), placer.Unreadable().begin(), placer.Unreadable().end());
    if (!trusted || !damaged.empty()) ShowDamage(archive, damaged);
    if (!x.unwritten.empty())
      ShowUnwritten(std::vector<QByteArray>(x.unwritten.begin(), x.unwritten.end()));
  }
  sys::RemoveTreeAt(rootFd, privateName);
  return !wrong;
}

void ExtractOpened(RunContext& run, const QString& archive, int rootFd, const QString& rootPath) {
  Listing listing = ReadListing(archive, std::nullopt, run.cancel);
  const bool needsPassword = listing.wrongPassword || listing.anyEncrypted;
  if (!needsPassword) {
    if (!listing.opened) {
      if (!run.Cancelled()) ShowDamage(archive, {});
      return;
    }
    ExtractAndPlace(run, archive, listing, std::nullopt, rootFd, rootPath);
    return;
  }
  const QString name = QFileInfo(archive).fileName();
  QString prompt = QStringLiteral("請輸入壓縮檔「%1」的密碼：").arg(name);
  for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
    std::optional<QString> password = Prompts().AskPassword(prompt);
    if (!password) return;
    prompt = QStringLiteral("密碼不正確，請重新輸入壓縮檔「%1」的密碼：").arg(name);
    Listing withPassword = ReadListing(archive, password, run.cancel);
    if (run.Cancelled()) return;
    if (withPassword.wrongPassword) continue;
    if (!withPassword.opened) {
      ShowDamage(archive, {});
      return;
    }
    if (ExtractAndPlace(run, archive, withPassword, password, rootFd, rootPath)) return;
  }
  // No file passed its check with any of the passwords: a wrong password, unless every
  // encrypted file is damaged, which no check can tell apart.
  Prompts().ShowMessage(
      QStringLiteral("密碼不正確，未還原任何檔案。若確定密碼無誤，則是壓縮檔已損壞。"),
      MsgIcon::Exclamation);
}

}  // namespace

QString ListArchives(const QString& folder) {
  FileSearchRec r;
  SearchFirst(r, folder, QStringLiteral("*.7z"));
  if (!r.Found) {
    SearchClose(r);
    return {};
  }
  QStringList paths;
  while (r.Found) {
    if (!r.IsFolder) paths.append(r.FullPath);
    PumpMessages();
    SearchNext(r);
  }
  SearchClose(r);
  // A folder named like an archive is no archive: without one there is nothing to choose.
  if (paths.isEmpty()) return {};
  return Prompts().ChoosePath(QStringLiteral("請選擇已存在的壓縮備份檔"), paths);
}

void ExtractArchive(RunContext& run, const QString& archivePath, const QString& targetFolder) {
  if (targetFolder.isEmpty()) return;
  EnsureFolder(run.counts, targetFolder, kNewFolderAttributes);
  ClsArc arc;
  arc.SetCancel(run.cancel);
  qint32 code = arc.CheckFile(archivePath);
  if (code > kArcEncryptedFlag) code -= kArcEncryptedFlag;
  if (code != kArc7z && code != kArcZip) return;
  QString root = targetFolder;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  sys::Fd rootFd;
  // The target is the user's own path: links in it are followed; below it, never.
  if (sys::OpenFolderPath(root, true, rootFd) != 0) return;
  SweepUnfinishedRuns(run.cancel);
  NoteRunTarget(targetFolder);
  ExtractOpened(run, archivePath, rootFd.get(), root);
  ClearRunTarget(targetFolder);
  ForgetArchiveListing();
}

}  // namespace qv

#include "archive/compressed_backup.h"

#include <fcntl.h>

#include <QDir>
#include <QHash>
#include <cerrno>
#include <optional>

#include "archive/compress_list.h"
#include "archive/seven_zip.h"
#include "archive/seven_zip_locator.h"
#include "archive/seven_zip_runner.h"
#include "archive/seven_zip_warnings.h"
#include "engine/run_context.h"
#include "logs/run_log.h"
#include "platform/file_api.h"
#include "platform/file_status.h"
#include "platform/own_files.h"
#include "platform/posix_fs.h"
#include "util/name_codec.h"

namespace qv {

namespace {

// Room for the program's output of an add command, warnings for thousands of files included.
constexpr qint64 kAddOutputSize = 256 * 1024;

// The source folder with its separator: a root source is held as "" (the text before its
// separator) and stands for "/".
QString SourceFolder(const RunContext& run) {
  const QString& folder = run.sourceList.front();
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QStringList LevelSwitches(int level) {
  switch (level) {
    case 0:
      return {QStringLiteral("-t7z"), QStringLiteral("-m0=Copy")};
    case 1:
      return {QStringLiteral("-t7z"), QStringLiteral("-m0=Deflate")};
    case 2:
      return {QStringLiteral("-t7z"),         QStringLiteral("-m0=BCJ2"),
              QStringLiteral("-m1=LZMA:d23"), QStringLiteral("-m2=LZMA:d19"),
              QStringLiteral("-m3=LZMA:d19"), QStringLiteral("-mb0:1"),
              QStringLiteral("-mb0s1:2"),     QStringLiteral("-mb0s2:3")};
    default:
      return {};
  }
}

const QString kFailedLine = QStringLiteral(": 壓縮檔案 (失敗)：");

// Every listed file the new archive does not hold is a failed file with a line of its own:
// the archiver skips some names it cannot find or read without a word (any name with a
// wildcard character in the list makes it skip missing ones silently). The reason is the
// archiver's warning for that name when it gave one. Every listed file the archive holds is a
// copied file, its size copied bytes. The number of files missing; none when the archive's
// listing could not be read.
std::optional<int> NoteMissingFiles(RunContext& run, const QString& archivePath,
                                    const ArchiverWarnings& warnings) {
  const std::shared_ptr<const ArchiveListing> listing =
      SharedArchiveListing(archivePath, RunArchivePassword(run));
  if (!listing->opened) return std::nullopt;
  QHash<QString, qint64> stored;  // name, size
  stored.reserve(qsizetype(listing->entries.size()));
  for (const SevenZipEntry& e : listing->entries)
    if (!e.folder) stored.insert(e.fileName, e.originalSize);
  const QString base = SourceFolder(run);
  const QString now = LogNow();
  int missing = 0;
  for (const QString& name : run.listedNames) {
    const auto found = stored.constFind(name);
    if (found != stored.cend()) {
      run.counts.CntCopiedFiles += 1;
      run.counts.CopiedBytes += qMax<qint64>(0, found.value());
      continue;
    }
    ++missing;
    QString line = now + kFailedLine + base + name + QStringLiteral(" 未放入壓縮檔");
    const QString prefix = name + QStringLiteral(" : ");
    for (const QString& w : warnings.lines) {
      if (w.startsWith(prefix)) {
        line += QStringLiteral("：") + w.mid(prefix.size());
        break;
      }
    }
    run.archiveNotes.append(line);
  }
  run.counts.CntFailedFiles += missing;
  return missing;
}

// The permission bits of the source folder; owner-only when they cannot be read.
quint32 SourceMode(const RunContext& run) {
  sys::Fd fd;
  if (sys::OpenFolderPath(SourceFolder(run), true, fd) != 0) return kModeOwnerAll;
  const SysResult<FileStatus> st = sys::StatFd(fd.get());
  return st.ok() ? st->Permissions() : kModeOwnerAll;
}

// Makes the folders of path that are missing, each with exactly the bits mode (the creation
// mask would cut them otherwise). Existing folders are left as they are; what cannot be made
// is left to the archiver to report.
void MakeArchiveFolders(const QString& folder, quint32 mode) {
  const QStringList parts = folder.split(QLatin1Char('/'));
  QString prefix;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) prefix += QLatin1Char('/');
    prefix += parts[i];
    if (parts[i].isEmpty()) continue;
    const SysError err = sys::MakeFolderAt(AT_FDCWD, NameToBytes(prefix), mode);
    if (err.ok()) {
      // Through the folder just made, never a link put in its place.
      sys::Fd made;
      if (sys::OpenFolderPath(prefix, false, made) == 0) sys::ChmodFd(made.get(), mode);
    } else if (err != EEXIST) {
      return;
    }
  }
}

}  // namespace

std::optional<QString> RunArchivePassword(const RunContext& run) {
  if (!run.settings.encrypt) return std::nullopt;
  return run.settings.password;
}

bool PasswordFitsCommandLine(const QString& password) {
  return !password.contains(QLatin1Char('"')) && !password.contains(QChar(u'\0'));
}

QStringList CompressSwitches(int level, bool encrypt) {
  QStringList switches = LevelSwitches(level);
  // The names of the files are encrypted too: without the password nothing can be read.
  if (encrypt) switches.append(QStringLiteral("-mhe=on"));
  return switches;
}

QString CompressSwitch(int level, bool encrypt, const QString& password) {
  QStringList switches = CompressSwitches(level, encrypt);
  if (!encrypt) {
    if (!switches.isEmpty()) switches.append(QStringLiteral("-r"));
  } else if (!PasswordFitsCommandLine(password)) {
    switches.append(QStringLiteral("-p"));
  } else if (password.contains(QLatin1Char(' ')) || password.contains(QLatin1Char('\t'))) {
    switches.append(QStringLiteral("-p\"") + password + QLatin1Char('"'));
  } else {
    switches.append(QStringLiteral("-p") + password);
  }
  return switches.join(QLatin1Char(' '));
}

QStringList SourceListOf(const QString& sourceText) {
  if (!sourceText.contains(QChar(u'\0'))) return QStringList{sourceText};
  QString text = sourceText;
  text.chop(2);
  return text.split(QChar(u'\0'));
}

QString WriteCompressList(RunContext& run, const QString& patterns, bool exclude) {
  run.listedNames.clear();
  if (run.sourceList.size() != 1) return {};
  return WriteCompressList(run, SourceFolder(run), patterns, exclude, run.archiveNotes,
                           &run.listedNames);
}

CompressOutcome CompressFolder(RunContext& run, const QString& archivePath, const QString& patterns,
                               bool exclude) {
  if (!SevenZipAvailable()) return CompressOutcome::ArchiverMissing;
  run.archiveNotes.clear();
  if (run.sourceList.size() != 1 || !FolderExists(SourceFolder(run)))
    return CompressOutcome::Failed;

  // The archive and the folders made for it are no wider than the source folder: folders
  // take its bits (always with full access for the owner), the archive its bits without
  // execute permission.
  const quint32 sourceMode = SourceMode(run);
  const qsizetype slash = archivePath.lastIndexOf(QLatin1Char('/'));
  if (slash > 0) MakeArchiveFolders(archivePath.left(slash), sourceMode | kModeOwnerAll);

  SevenZipOptions add;
  add.operation = SevenZipOperation::Add;
  add.archive = QDir::cleanPath(AbsolutePath(archivePath));
  add.workingFolder = QDir::cleanPath(AbsolutePath(SourceFolder(run)));
  add.listFile = WriteCompressList(run, patterns, exclude);
  add.switches = CompressSwitches(run.settings.compressLevel, run.settings.encrypt);
  add.password = RunArchivePassword(run);
  add.cancel = run.cancel;
  add.creationMask = 0777 & ~(sourceMode & 0666);
  add.outputLimit = kAddOutputSize;
  const SevenZipResult result = RunSevenZip(add);
  if (result.status == SevenZipStatus::Missing) return CompressOutcome::ArchiverMissing;

  const bool warned = result.status == SevenZipStatus::Warnings;
  if ((result.ok() || warned) && FileExists(archivePath)) {
    const ArchiverWarnings warnings =
        warned ? ReadArchiverWarnings(QString::fromUtf8(result.output)) : ArchiverWarnings{};
    const std::optional<int> missing = NoteMissingFiles(run, archivePath, warnings);
    const QString now = LogNow();
    if (!missing) {
      run.counts.CntFailedFiles += 1;
      run.archiveNotes.append(now + kFailedLine + archivePath +
                              QStringLiteral(" 無法讀取壓縮檔內容，無法確認檔案都已放入"));
    } else if (*missing == 0 && warned) {
      // Warnings about files the archive holds all the same.
      run.counts.CntFailedFiles += warnings.count;
      for (const QString& line : warnings.lines) run.archiveNotes.append(now + kFailedLine + line);
      if (warnings.lines.isEmpty())
        run.archiveNotes.append(now + kFailedLine +
                                QStringLiteral("部分檔案無法讀取，未放入壓縮檔"));
    }
    return CompressOutcome::Written;
  }
  return CompressOutcome::Failed;
}

}  // namespace qv

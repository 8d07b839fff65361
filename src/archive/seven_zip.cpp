#include "archive/seven_zip.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "archive/command_line.h"
#include "archive/seven_zip_header.h"
#include "archive/seven_zip_invocation.h"
#include "archive/seven_zip_locator.h"
#include "platform/own_files.h"
#include "platform/posix_fs.h"
#include "platform/process_runner.h"
#include "util/prompter.h"
#include "util/text_codec.h"
#include "util/wildcard.h"

namespace qv {
namespace {

constexpr int kCommandLineError = 7;  // the program's status for a bad command line
constexpr int kFatalError = 2;        // its status for a fatal error
constexpr int kPasswordAttempts = 3;

int ResultOf(const ProcessResult& r) {
  if (r.ok()) return 0;
  if (r.canceled) return kSevenZipStopped;
  if (r.started && r.exitCode > 0) return r.exitCode;
  return kSevenZipMissing;
}

// The program's output cut to size - 1 bytes (never inside a UTF-8 sequence), then NULs.
void FillBuffer(QByteArray& buffer, int size, const QByteArray& text) {
  if (size <= 0) return;
  qsizetype n = std::min<qsizetype>(text.size(), size - 1);
  if (n < text.size())
    while (n > 0 && (uchar(text[n]) & 0xC0) == 0x80) --n;
  buffer = text.left(n);
  buffer.append(QByteArray(size - n, '\0'));
}

void Wipe(QByteArray& secret) {
  secret.fill('\0');
  secret.clear();
}

QByteArray PasswordInput(const QString& password) {
  QByteArray in = password.toUtf8();
  in.append('\n');
  return in;
}

// Tests the archive with a candidate password, which goes through standard input.
ProcessResult TestPassword(const QString& program, const QString& archive, const QString& password,
                           const ArchiverControl& control) {
  ProcessRequest req;
  req.program = program;
  req.arguments = QStringList{QStringLiteral("t")} + SevenZipFixedSwitches() +
                  QStringList{QStringLiteral("--"), archive};
  req.standardInput = PasswordInput(password);
  req.cancel = control.cancel;
  req.outputLimit = 0;
  ProcessResult r = RunProcess(req);
  Wipe(req.standardInput);
  return r;
}

// For commands that read an encrypted archive: a password known to open it. nullopt when
// the user declined or no attempt succeeded; result then holds the outcome to report.
std::optional<QString> PasswordForReading(const QString& program, const QString& archive,
                                          std::optional<QString> password, int& result,
                                          const ArchiverControl& control) {
  const QString name = QFileInfo(archive).fileName();
  QString prompt = QStringLiteral("請輸入壓縮檔「%1」的密碼：").arg(name);
  for (int attempt = 0; attempt < kPasswordAttempts; ++attempt) {
    if (!password) {
      password = Prompts().AskPassword(prompt);
      if (!password) {
        result = kSevenZipStopped;
        return std::nullopt;
      }
    }
    const ProcessResult test = TestPassword(program, archive, *password, control);
    if (test.ok()) return password;
    result = ResultOf(test);
    if (test.canceled || !test.started) return std::nullopt;
    password.reset();
    prompt = QStringLiteral("密碼不正確，請重新輸入壓縮檔「%1」的密碼：").arg(name);
  }
  return std::nullopt;
}

bool ReadsArchive(const QString& command) {
  return command == QLatin1String("x") || command == QLatin1String("e") ||
         command == QLatin1String("t");
}

struct OpenListing {
  std::vector<SevenZipEntry> entries;
  std::size_t next = 0;
  QString wildcard;
};

std::map<ArchiveHandle, OpenListing>& OpenListings() {
  static std::map<ArchiveHandle, OpenListing> listings;
  return listings;
}

ArchiveHandle NewHandle() {
  static ArchiveHandle last = 0;
  do {
    last = last == std::numeric_limits<ArchiveHandle>::max() ? 1 : last + 1;
  } while (OpenListings().count(last));
  return last;
}

bool Matches(const SevenZipEntry& entry, const QString& wildcard) {
  if (wildcard.isEmpty() || wildcard == QLatin1String("*.*") || wildcard == QLatin1String("*"))
    return true;
  return WildcardMatch(entry.fileName, wildcard, Qt::CaseInsensitive);
}

int NextMatch(OpenListing& open, SevenZipEntry& entry) {
  while (open.next < open.entries.size()) {
    const SevenZipEntry& e = open.entries[open.next++];
    if (Matches(e, open.wildcard)) {
      entry = e;
      return 0;
    }
  }
  return -1;
}

// An archive's identity on disk (the program follows links, so this does too): a listing
// read for it holds as long as none of these changes.
struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileIdentity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<FileIdentity> IdentityOf(const QString& path) {
  struct stat st;
  if (sys::StatPath(QFile::encodeName(path), true, st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The last listing read, so that the type check, the count and the entry walk of one
// archive (which the archive classes ask one after the other) run the program once.
struct CachedListing {
  QString path;
  FileIdentity identity;
  std::shared_ptr<const ArchiveListing> listing;
};
CachedListing& Cache() {
  static CachedListing cache;
  return cache;
}

// password opens an archive whose headers are encrypted; a listing read once with it holds
// for later reads without it while the archive stays unchanged.
std::shared_ptr<const ArchiveListing> KnownListing(const QString& archivePath,
                                                   const std::optional<QString>& password) {
  const QString path = AbsolutePath(archivePath);
  const std::optional<FileIdentity> before = IdentityOf(path);
  CachedListing& cache = Cache();
  if (before && cache.listing && cache.path == path && cache.identity == *before &&
      (cache.listing->opened || !password))
    return cache.listing;
  // A 7z header is read here when it can be; the program lists everything else.
  std::optional<ArchiveListing> own = ReadSevenZipHeader(path);
  ArchiveListing read = own ? std::move(*own) : ListArchive(archivePath);
  if (!read.opened && read.headersEncrypted && password) {
    ArchiveListing opened = ListArchive(archivePath, password);
    if (opened.opened) read = std::move(opened);
  }
  auto listing = std::make_shared<const ArchiveListing>(std::move(read));
  const std::optional<FileIdentity> after = IdentityOf(path);
  if (before && after && *before == *after && (listing->opened || listing->headersEncrypted))
    cache = CachedListing{path, *before, listing};
  else
    cache = CachedListing{};
  return listing;
}

bool StartsWith7zSignature(const QString& path) {
  return ReadFileStart(path, 6) == QByteArray("7z\xBC\xAF\x27\x1C", 6);
}

}  // namespace

std::shared_ptr<const ArchiveListing> SharedArchiveListing(const QString& archivePath,
                                                           const std::optional<QString>& password) {
  return KnownListing(archivePath, password);
}

void ForgetArchiveListing() { Cache() = CachedListing{}; }

ArchiveListing ListArchive(const QString& archivePath, const std::optional<QString>& password) {
  const QString program = SevenZipProgram();
  if (program.isEmpty() || archivePath.isEmpty()) return {};
  TechnicalListingReader reader;
  ProcessRequest req;
  req.program = program;
  // A bare "-p" is an empty password: the program never waits for one. A password given
  // goes through standard input, which ends after it: a wrong one fails, never waits.
  req.arguments = QStringList{QStringLiteral("l"), QStringLiteral("-slt")};
  if (password)
    req.standardInput = PasswordInput(*password);
  else
    req.arguments.append(QStringLiteral("-p"));
  req.arguments += SevenZipFixedSwitches() + QStringList{QStringLiteral("--"), archivePath};
  req.onOutput = [&reader](const QByteArray& chunk) { reader.AddOutput(chunk); };
  const ProcessResult r = RunProcess(req);
  Wipe(req.standardInput);
  ArchiveListing listing = reader.Finish();
  if (!r.started) return {};
  return listing;
}

namespace {

int RunInvocation(SevenZipInvocation inv, QByteArray& output, int size,
                  const std::optional<QString>& sidePassword, const ArchiverControl& control) {
  const QString program = SevenZipProgram();
  if (program.isEmpty()) {
    FillBuffer(output, size, {});
    return kSevenZipMissing;
  }
  if (inv.command.isEmpty()) {
    FillBuffer(output, size, {});
    return kCommandLineError;
  }

  if (sidePassword && inv.password && inv.password->isEmpty()) inv.password = sidePassword;
  std::optional<QString> password = inv.password;
  if (ReadsArchive(inv.command) && !inv.archive.isEmpty()) {
    const std::shared_ptr<const ArchiveListing> listing = KnownListing(inv.archive, std::nullopt);
    if (listing->headersEncrypted || listing->anyEncrypted()) {
      int refused = kSevenZipStopped;
      password = PasswordForReading(program, inv.archive, password, refused, control);
      if (!password) {
        FillBuffer(output, size, {});
        return refused;
      }
    }
  }

  if (!inv.outputFolder.isEmpty() && inv.workingFolder == inv.outputFolder &&
      !IsFolder(inv.outputFolder) && !MakeFolderPath(inv.outputFolder)) {
    FillBuffer(output, size, {});
    return kFatalError;  // as the program reports an output folder it cannot make
  }
  ProcessRequest req;
  req.program = program;
  req.arguments = inv.arguments;
  req.workingFolder = inv.workingFolder;
  req.cancel = control.cancel;
  req.creationMask = control.creationMask;
  if (password) req.standardInput = PasswordInput(*password);
  const ProcessResult r = RunProcess(req);
  Wipe(req.standardInput);
  FillBuffer(output, size, r.output);
  return ResultOf(r);
}

}  // namespace

int SevenZip(WindowHandle /*window*/, const QByteArray& commandLine, QByteArray& output, int size,
             const std::optional<QString>& sidePassword, const ArchiverControl& control) {
  return RunInvocation(
      TranslateCommandLine(SplitCommandLine(FromSystemCodePage(commandLine)), CurrentFolder()),
      output, size, sidePassword, control);
}

int SevenZipCommandRun(WindowHandle /*window*/, const SevenZipCommand& parts, QByteArray& output,
                       int size, const std::optional<QString>& sidePassword,
                       const ArchiverControl& control) {
  return RunInvocation(TranslateCommand(parts, CurrentFolder()), output, size, sidePassword,
                       control);
}

int SevenZipGetArchiveType(const QByteArray& archivePath, const std::optional<QString>& password) {
  if (!SevenZipAvailable()) return kSevenZipMissing;
  const QString path = FromSystemCodePage(archivePath);
  const std::shared_ptr<const ArchiveListing> listing = KnownListing(path, password);
  if (listing->opened) {
    if (listing->type.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) return 1;
    if (listing->type.compare(QLatin1String("7z"), Qt::CaseInsensitive) == 0) return 2;
    return 0;
  }
  // Only 7z archives hide their headers behind the password.
  if (listing->headersEncrypted && StartsWith7zSignature(path)) return 2;
  return 0;
}

int SevenZipGetFileCount(const QByteArray& archivePath, const std::optional<QString>& password) {
  if (!SevenZipAvailable()) return kSevenZipMissing;
  const std::shared_ptr<const ArchiveListing> listing =
      KnownListing(FromSystemCodePage(archivePath), password);
  if (!listing->opened) return kSevenZipMissing;
  return int(std::min<std::size_t>(listing->entries.size(), std::numeric_limits<int>::max()));
}

ArchiveHandle SevenZipOpenArchive(WindowHandle /*window*/, const QByteArray& archivePath,
                                  int /*mode*/, const std::optional<QString>& password) {
  const std::shared_ptr<const ArchiveListing> listing =
      KnownListing(FromSystemCodePage(archivePath), password);
  if (!listing->opened) return 0;
  const ArchiveHandle handle = NewHandle();
  OpenListings()[handle].entries = listing->entries;
  return handle;
}

int SevenZipFindFirst(ArchiveHandle archive, const QByteArray& wildcard, SevenZipEntry& entry) {
  auto it = OpenListings().find(archive);
  if (it == OpenListings().end()) return -1;
  it->second.next = 0;
  it->second.wildcard = FromSystemCodePage(wildcard);
  return NextMatch(it->second, entry);
}

int SevenZipFindNext(ArchiveHandle archive, SevenZipEntry& entry) {
  auto it = OpenListings().find(archive);
  if (it == OpenListings().end()) return -1;
  return NextMatch(it->second, entry);
}

void SevenZipCloseArchive(ArchiveHandle archive) { OpenListings().erase(archive); }

bool TestArchive(const QString& archivePath, const QString& password, const CancelFlag* cancel) {
  const QString program = SevenZipProgram();
  if (program.isEmpty()) return false;
  ArchiverControl control;
  control.cancel = cancel;
  return TestPassword(program, archivePath, password, control).ok();
}

}  // namespace qv

#include "model/options.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "model/autostart.h"
#include "model/text_values.h"

namespace qv {
namespace {

const QString kGroup = QStringLiteral("Settings");
const QString kFactoryArchivePassword = QStringLiteral("80962");

QString OptionalColumnKey(int index) { return QStringLiteral("OutWidth%1").arg(index); }

// The store opens its file with a blocking open and reads it to the end: a pipe or a device
// standing as the file would hang the program. It is left only a regular file, or none.
bool StoreFileUsable() {
  const QByteArray name = QFile::encodeName(OptionsFilePath());
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno != ENXIO;  // missing or unreadable: the store copes with that
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

}  // namespace

std::optional<QString> StoredOptionText(const QString& key) {
  if (!StoreFileUsable()) return std::nullopt;
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  settings.beginGroup(kGroup);
  const QVariant v = settings.value(key);
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::QString) return v.toString();
  // An unquoted value with commas reads as a list.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return std::nullopt;
}

namespace {

bool ReadBool(const QString& key, bool fallback) {
  const std::optional<QString> text = StoredOptionText(key);
  if (!text) return fallback;
  return ParseBoolText(*text).value_or(fallback);
}

int ReadIndex(const QString& key, int last, int fallback) {
  const std::optional<QString> text = StoredOptionText(key);
  if (!text) return fallback;
  const std::optional<qint32> v = ParseInt32Text(*text);
  if (!v || *v < 0 || *v > last) return fallback;
  return *v;
}

// Creates the file owner-only before the store first writes it, so that its contents are
// never readable by others, and keeps it so after every write.
void RestrictFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  ::chmod(name.constData(), S_IRUSR | S_IWUSR);
}

// A settings file that is not a regular file is left alone: the option is not stored.
void WriteText(const QString& key, const QString& value) {
  if (!StoreFileUsable()) return;
  const QString path = OptionsFilePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray name = QFile::encodeName(path);
  const int fd =
      ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd >= 0) ::close(fd);
  RestrictFile(path);
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmora"));
  settings.beginGroup(kGroup);
  settings.setValue(key, value);
  settings.endGroup();
  settings.sync();
  RestrictFile(path);
}

QString BoolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

QString OptionsFilePath() {
  // Where the store keeps a user-scope file of organisation "Velmora", found without opening
  // the store (which would read the file).
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder + QStringLiteral("/Velmora.ini");
}

bool StartWithSystemOption() { return ReadBool(QStringLiteral("Ostrevo"), false); }
void SetStartWithSystemOption(bool on) { WriteText(QStringLiteral("Ostrevo"), BoolText(on)); }

bool StartMinimizedOption() { return ReadBool(QStringLiteral("StartMin"), false); }
void SetStartMinimizedOption(bool on) { WriteText(QStringLiteral("StartMin"), BoolText(on)); }

bool ExclusionsEnabledOption() { return ReadBool(QStringLiteral("ExcEnabled"), false); }
void SetExclusionsEnabledOption(bool on) {
  WriteText(QStringLiteral("ExcEnabled"), on ? QStringLiteral("-1") : QStringLiteral("0"));
}

int ProcessPriorityOption() {
  return ReadIndex(QStringLiteral("ProcessPriority"), 5, kNormalPriorityIndex);
}
void SetProcessPriorityOption(int index) {
  if (index < 0 || index > 5) return;
  WriteText(QStringLiteral("ProcessPriority"), QString::number(index));
}

int LogRestrictionsOption() { return ReadIndex(QStringLiteral("LogRestrictions"), 4, 3); }
void SetLogRestrictionsOption(int index) {
  if (index < 0 || index > 4) return;
  WriteText(QStringLiteral("LogRestrictions"), QString::number(index));
}

int JobListViewOption() { return ReadIndex(QStringLiteral("ProtIcon"), 3, 3); }
void SetJobListViewOption(int index) {
  if (index < 0 || index > 3) return;
  WriteText(QStringLiteral("ProtIcon"), QString::number(index));
}

bool GridLinesOption() { return ReadBool(QStringLiteral("ProtGlidLine"), false); }
void SetGridLinesOption(bool on) { WriteText(QStringLiteral("ProtGlidLine"), BoolText(on)); }

bool OptionalColumnOption(int index) {
  if (index < 0 || index >= kOptionalColumnCount) return false;
  return ReadBool(OptionalColumnKey(index), false);
}
void SetOptionalColumnOption(int index, bool shown) {
  if (index < 0 || index >= kOptionalColumnCount) return;
  WriteText(OptionalColumnKey(index), BoolText(shown));
}

QString DefaultArchivePassword() {
  const std::optional<QString> text = StoredOptionText(QStringLiteral("DefaultArchivePassword"));
  // An empty password could not protect an archive; it counts as absent.
  if (!text || text->isEmpty()) return kFactoryArchivePassword;
  return *text;
}
void SetDefaultArchivePassword(const QString& password) {
  WriteText(QStringLiteral("DefaultArchivePassword"), password);
}

void ApplyStartWithSystem(bool on) {
  SetAutostartEntry(on);
  SetStartWithSystemOption(on);
}

}  // namespace qv

#include "platform/service_unit.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/program_files.h"
#include "platform/read_file.h"

namespace qv {
namespace {

// The words of a setting's value as QuoteUnitValue writes them: quoted words with their
// escapes undone and "%%" read as "%", or words up to a blank. "$$" is left to the caller.
QStringList UnitWords(const QString& value) {
  QStringList words;
  qsizetype i = 0;
  while (i < value.size()) {
    if (value[i] == QLatin1Char(' ') || value[i] == QLatin1Char('\t')) {
      ++i;
      continue;
    }
    QString word;
    const bool quoted = value[i] == QLatin1Char('"');
    if (quoted) ++i;
    for (; i < value.size(); ++i) {
      const QChar c = value[i];
      if (quoted ? c == QLatin1Char('"') : (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
        ++i;
        break;
      }
      if (c == QLatin1Char('\\') && i + 1 < value.size())
        word += value[++i];
      else if (c == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == c)
        word += value[++i];
      else
        word += c;
    }
    words << word;
  }
  return words;
}

}  // namespace

QString ServiceUnitPath() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/systemd/user/quorvane.service");
}

bool ServiceUnitExists() { return QFileInfo::exists(ServiceUnitPath()); }

std::optional<QString> QuoteUnitValue(const QString& value, UnitValue kind) {
  QString quoted(QLatin1Char('"'));
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c.category() == QChar::Other_Control) return std::nullopt;
    // A character outside the basic plane takes two UTF-16 units; both are copied here, so that
    // the low half is not met alone and refused below.
    if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
      quoted += c;
      quoted += value[++i];
      continue;
    }
    if (c.isSurrogate()) return std::nullopt;
    const bool quoting = c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('\'');
    if (quoting && kind == UnitValue::Executable) return std::nullopt;
    // As an argument, a"b%c$d becomes "a\"b%%c$$d"; as an assignment the single $ stays. A single
    // quote needs no escape inside double quotes.
    if (c == QLatin1Char('\\') || c == QLatin1Char('"')) quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    if (c == QLatin1Char('$') && kind == UnitValue::Argument) quoted += QLatin1Char('$');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  return quoted;
}

std::optional<QString> ServiceUnitText(const QString& programPath, const QString& dataFolder) {
  // Behind env the path is an ordinary argument, where quotes and backslashes can be escaped:
  // /opt/it's/quorvane gives /usr/bin/env "/opt/it's/quorvane". A control character or lone
  // surrogate fails both attempts.
  std::optional<QString> command = QuoteUnitValue(programPath, UnitValue::Executable);
  if (!command) {
    command = QuoteUnitValue(programPath, UnitValue::Argument);
    if (!command) return std::nullopt;
    command = QStringLiteral("/usr/bin/env ") + *command;
  }
  QString text = QStringLiteral(
                     "[Unit]\n"
                     "Description=Quorvane 備份排程（無視窗）\n"
                     "\n"
                     "[Service]\n"
                     "ExecStart=") +
                 *command + QStringLiteral(" --service\n");
  if (!dataFolder.isEmpty()) {
    // Name and value are quoted as one word, so that a space in the folder does not split the
    // assignment.
    const std::optional<QString> home =
        QuoteUnitValue(QStringLiteral("QUORVANE_HOME=") + dataFolder, UnitValue::Assignment);
    if (!home) return std::nullopt;
    text += QStringLiteral("Environment=") + *home + QLatin1Char('\n');
  }
  // Status 3 is a second service on the same data folder: starting it again cannot help.
  text += QStringLiteral(
      "Restart=on-failure\n"
      "RestartPreventExitStatus=3\n"
      "\n"
      "[Install]\n"
      "WantedBy=default.target\n");
  return text;
}

ServiceUnitChange SetServiceUnit(bool enabled) {
  ServiceUnitChange change;
  const QString path = ServiceUnitPath();
  if (!enabled) {
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
      change.result = ServiceUnitChange::Result::Removed;
    } else {
      change.error = SysError::FromErrno("unlink");
    }
    return change;
  }
  const QString home = qEnvironmentVariableIsEmpty("QUORVANE_HOME") ? QString() : DataFolder();
  const std::optional<QString> text =
      ServiceUnitText(QFileInfo(ProgramPath()).absoluteFilePath(), home);
  if (!text) {
    change.result = ServiceUnitChange::Result::Unwritable;
    return change;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  change.error = WriteFileAtomically(path, text->toUtf8());
  if (change.error.ok()) change.result = ServiceUnitChange::Result::Written;
  return change;
}

bool IsRunningProgram(const QString& path) {
  const QString running = QFileInfo(ProgramPath()).canonicalFilePath();
  return !path.isEmpty() && !running.isEmpty() && QFileInfo(path).canonicalFilePath() == running;
}

QString ServiceUnitProgram() {
  QByteArray bytes;
  bool whole = false;
  if (ReadRegularFileStart(ServiceUnitPath(), 1 << 16, bytes, whole) != 0) return {};
  for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1String("ExecStart="))) continue;
    const QStringList words = UnitWords(trimmed.mid(10));
    if (words.isEmpty()) return {};
    if (words[0] != QLatin1String("/usr/bin/env")) return words[0];
    return words.size() > 1 ? QString(words[1]).replace(QLatin1String("$$"), QLatin1String("$"))
                            : QString();
  }
  return {};
}

bool ServiceUnitNamesOtherProgram() {
  if (!ServiceUnitExists()) return false;
  return !IsRunningProgram(ServiceUnitProgram());
}

}  // namespace qv

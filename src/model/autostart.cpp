/*
 * Turns starting at log-on on or off by writing or deleting one desktop entry file.
 * SetAutostartEntry takes the file's place from AutostartEntryPath and its content from
 * AutostartEntryText, which passes the program path through QuoteExecArgument. The file itself is
 * the only state, so nothing here remembers the setting.
 */
#include "model/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/atomic_file.h"
#include "platform/program_files.h"

namespace qv {
namespace {

// One argument of an Exec line: always double-quoted, with the characters that quoting
// leaves special escaped, "%" doubled (field codes), then the escapes of a string value.
QString QuoteExecArgument(const QString& arg) {
  QString quoted;
  quoted += QLatin1Char('"');
  for (QChar c : arg) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // The second pass runs over the quoted text, so the backslashes added by the first are doubled
  // too: a$b becomes "a\$b" and then "a\\$b", and one backslash in the path ends up as four.
  QString value;
  for (QChar c : quoted) {
    switch (c.unicode()) {
      case '\\':
        value += QLatin1String("\\\\");
        break;
      case '\n':
        value += QLatin1String("\\n");
        break;
      case '\t':
        value += QLatin1String("\\t");
        break;
      case '\r':
        value += QLatin1String("\\r");
        break;
      default:
        value += c;
    }
  }
  return value;
}

}  // namespace

QString AutostartEntryPath() {
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/autostart/Ostrevo.desktop");
}

QString AutostartEntryText(const QString& programPath) {
  return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quorvane\nExec=") +
         QuoteExecArgument(programPath) + QStringLiteral("\nTerminal=false\n");
}

void SetAutostartEntry(bool enabled) {
  const QString path = AutostartEntryPath();
  if (!enabled) {
    QFile::remove(path);
    return;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Made absolute because the entry is not started from this process's working directory.
  const QString program = QFileInfo(ProgramPath()).absoluteFilePath();
  WriteFileAtomically(path, AutostartEntryText(program).toUtf8());
}

}  // namespace qv

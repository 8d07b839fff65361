/*
 * Turns the start-at-logon setting into a desktop entry file and reads it back. On writing, the
 * running program's absolute path goes through QuoteExecArgument into the entry text, which then
 * replaces the file atomically. On reading, the value of the first Exec line goes to
 * FirstExecArgument, which undoes the two escape layers in reverse order. The two helpers must
 * therefore change together, or a path with special characters no longer comes back as it was
 * written. Nothing is cached: a question about the entry reads the file again.
 */
#include "model/autostart.h"

#include "platform/atomic_file.h"
#include "platform/own_files.h"
#include "platform/program_files.h"
#include "platform/read_file.h"
#include "platform/service_unit.h"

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
  QString value;
  // The second layer runs over the finished quoted text, so the backslashes added above are
  // doubled too: a$b becomes "a\$b" and then "a\\$b", and one backslash in a path ends up as four.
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

// The first argument of an Exec value, with the escapes of a string value and then those of
// the quoting undone ("%%" read as "%").
QString FirstExecArgument(const QString& value) {
  QString unescaped;
  // String escapes go first, the reverse of writing: \\$ becomes \$ here and $ in the loop below.
  // An unknown escape gives its second character, and a lone backslash at the end stays.
  for (qsizetype i = 0; i < value.size(); ++i) {
    QChar c = value[i];
    if (c == QLatin1Char('\\') && i + 1 < value.size()) {
      const QChar n = value[++i];
      c = n == QLatin1Char('n')   ? QChar(u'\n')
          : n == QLatin1Char('t') ? QChar(u'\t')
          : n == QLatin1Char('r') ? QChar(u'\r')
          : n == QLatin1Char('s') ? QChar(u' ')
                                  : n;
    }
    unescaped += c;
  }
  QString arg;
  qsizetype i = 0;
  while (i < unescaped.size() && unescaped[i] == QLatin1Char(' ')) ++i;
  // Without an opening quote the argument ends at the first blank, so /usr/bin/x --tray gives
  // /usr/bin/x.
  const bool quoted = i < unescaped.size() && unescaped[i] == QLatin1Char('"');
  if (quoted) ++i;
  for (; i < unescaped.size(); ++i) {
    const QChar c = unescaped[i];
    if (quoted ? c == QLatin1Char('"') : c == QLatin1Char(' ')) break;
    if (quoted && c == QLatin1Char('\\') && i + 1 < unescaped.size())
      arg += unescaped[++i];
    else if (c == QLatin1Char('%') && i + 1 < unescaped.size() && unescaped[i + 1] == c)
      arg += unescaped[++i];
    else
      arg += c;
  }
  return arg;
}

}  // namespace

QString AutostartEntryPath() {
  return UserConfigFolder() + QStringLiteral("/autostart/Ostrevo.desktop");
}

QString AutostartEntryText(const QString& programPath) {
  return QStringLiteral("[Desktop Entry]\nType=Application\nName=Quorvane\nExec=") +
         QuoteExecArgument(programPath) + QStringLiteral("\nTerminal=false\n");
}

void SetAutostartEntry(bool enabled) {
  const QString path = AutostartEntryPath();
  if (!enabled) {
    RemoveFile(path);
    return;
  }
  MakeFolderPath(AbsoluteParent(path));
  // An absolute path keeps the entry independent of the working directory at logon.
  const QString program = AbsolutePath(ProgramPath());
  WriteFileAtomically(path, AutostartEntryText(program).toUtf8());
}

QString AutostartEntryProgram() {
  QByteArray bytes;
  bool whole = false;
  if (ReadRegularFileStart(AutostartEntryPath(), 1 << 16, bytes, whole) != 0) return {};
  for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1String("Exec="))) return FirstExecArgument(trimmed.mid(5));
  }
  return {};
}

bool AutostartNamesOtherProgram() {
  // A missing entry is answered here, before its empty program text could be compared with the
  // running program.
  if (!PathExists(AutostartEntryPath())) return false;
  return !IsRunningProgram(AutostartEntryProgram());
}

}  // namespace qv

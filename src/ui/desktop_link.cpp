/*
 * Builds the text of a desktop entry from a DesktopLink and writes it to disk. Arguments pass
 * through two layers, first the quoting of the Exec line and then the escapes that apply to string
 * values in the file. Optional keys are left out when their field is empty.
 */
#include "ui/desktop_link.h"

#include <QFileInfo>

#include "platform/atomic_file.h"
#include "platform/own_files.h"

namespace qv::ui {
namespace {

// Characters that make an Exec argument need quotes (Desktop Entry Specification).
bool NeedsQuotes(const QString& argument) {
  // Without quotes an empty argument would vanish between the joining spaces.
  if (argument.isEmpty()) return true;
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  for (QChar c : argument)
    if (kReserved.contains(c)) return true;
  return false;
}

// The escapes of a string value: backslash, line breaks and tabs.
QString EscapeValue(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case '\\':
        out += QStringLiteral("\\\\");
        break;
      case '\n':
        out += QStringLiteral("\\n");
        break;
      case '\r':
        out += QStringLiteral("\\r");
        break;
      case '\t':
        out += QStringLiteral("\\t");
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

QString QuoteExecArgument(const QString& argument) {
  if (!NeedsQuotes(argument)) return argument;
  QString quoted = QStringLiteral("\"");
  for (QChar c : argument) {
    // Inside double quotes these four characters still have a meaning, so each gets a backslash;
    // the other reserved ones are covered by the quotes alone.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
        c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

QString ExecLineValue(const DesktopLink& link) {
  QStringList parts;
  // The Exec line has no syntax of its own for variables, so env sets the variable and then starts
  // the target.
  if (!link.dataFolder.isEmpty())
    parts << QStringLiteral("env")
          << QuoteExecArgument(QStringLiteral("QUORVANE_HOME=") + link.dataFolder);
  parts << QuoteExecArgument(link.target);
  for (const QString& argument : link.arguments) parts << QuoteExecArgument(argument);
  // Quoting must come before this step, because a reader undoes the layers in reverse: the
  // argument a$b becomes "a\$b" and then "a\\$b" in the file.
  QString value = EscapeValue(parts.join(QLatin1Char(' ')));
  // A literal percent sign is written twice; single ones would be field codes.
  value.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return value;
}

QString DesktopEntryText(const DesktopLink& link, const QString& name) {
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
  // Escaping keeps a line break in the name from starting a new line in the entry.
  text += QStringLiteral("Name=") + EscapeValue(name) + QLatin1Char('\n');
  if (!link.description.isEmpty())
    text += QStringLiteral("Comment=") + EscapeValue(link.description) + QLatin1Char('\n');
  text += QStringLiteral("Exec=") + ExecLineValue(link) + QLatin1Char('\n');
  if (!link.workingFolder.isEmpty())
    text += QStringLiteral("Path=") + EscapeValue(link.workingFolder) + QLatin1Char('\n');
  if (!link.iconPath.isEmpty())
    text += QStringLiteral("Icon=") + EscapeValue(link.iconPath) + QLatin1Char('\n');
  text += QStringLiteral("Terminal=false\n");
  return text;
}

bool WriteDesktopLink(const QString& linkPath, const DesktopLink& link) {
  if (linkPath.isEmpty() || link.target.isEmpty()) return false;
  // Only the last suffix is dropped: "a.b.desktop" gives the name "a.b".
  const QString name = QFileInfo(linkPath).completeBaseName();
  if (WriteFileAtomically(linkPath, DesktopEntryText(link, name).toUtf8()) != 0) return false;
  // The mark is set once the file is in place; if that fails the result is false although the
  // entry has been written.
  return MakeOwnerExecutable(linkPath);
}

}  // namespace qv::ui

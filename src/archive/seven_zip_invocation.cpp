/*
 * Both translators write the arguments in one order: command, fixed switches, "-snl" for an add,
 * the caller's switches, a bare "-p" for an add with a password, then lists, archive and names.
 * One starts from values already told apart and always writes "--"; the other has to sort a raw
 * argument list by position first. Switches are gathered before anything is written, because "-r"
 * can be dropped only once the names are known. Paths are resolved as text against the folder
 * passed in.
 */
#include "archive/seven_zip_invocation.h"

#include <QDir>

#include "archive/command_line.h"

namespace qv {
namespace {
// A lone "-" is no switch, so it is taken as the command or as a positional.
bool IsSwitch(const QString& arg) { return arg.startsWith(QLatin1Char('-')) && arg.size() > 1; }

struct Positional {
  QString text;
  bool afterStop;  // came after "--": taken literally by the program
};

// An empty path stays empty; otherwise it would turn into the current folder. With "/home/u" as
// that folder, "../b.7z" becomes "/home/b.7z".
QString Absolute(const QString& path, const QString& currentFolder) {
  if (path.isEmpty()) return path;
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path
                                                    : currentFolder + QLatin1Char('/') + path);
}
}  // namespace

QStringList SevenZipFixedSwitches() {
  return {QStringLiteral("-sccUTF-8"), QStringLiteral("-scsUTF-8"), QStringLiteral("-bd"),
          QStringLiteral("-spd")};
}

SevenZipInvocation TranslateCommand(const SevenZipCommand& parts, const QString& currentFolder) {
  SevenZipInvocation inv;
  inv.command = parts.command.toLower();
  QStringList switches;
  // The last password switch wins. One with no text after its first two characters sets an empty
  // password, which still counts as given.
  for (const QString& s : parts.switches) {
    if (s.isEmpty()) continue;
    if (IsPasswordSwitch(s))
      inv.password = s.mid(2);
    else
      switches.append(s);
  }
  const bool isAdd = inv.command == QLatin1String("a") || inv.command == QLatin1String("u");
  const bool isExtract = inv.command == QLatin1String("x") || inv.command == QLatin1String("e");

  if (!parts.param1.isEmpty()) inv.archive = Absolute(parts.param1, currentFolder);
  QStringList names;  // values the program must take as they are, after "--"
  QStringList lists;  // "-i@" + path
  auto addName = [&](const QString& value) {
    if (value.isEmpty()) return;
    if (value.startsWith(QLatin1Char('@'))) {
      const QString path = value.mid(1);
      lists.append(QStringLiteral("-i@") + (path.isEmpty() ? path : Absolute(path, currentFolder)));
    } else {
      names.append(value);
    }
  };
  // Here the value is a folder even when it starts with "@"; the command-line form reads such a
  // value as a list.
  if (isAdd && !parts.param2.isEmpty()) {
    inv.workingFolder = Absolute(parts.param2, currentFolder);
  } else if (isExtract && !parts.param2.isEmpty()) {
    // The output folder becomes the working folder rather than "-o" + folder, where the
    // program would put the archive's name in place of every "*".
    inv.outputFolder = Absolute(parts.param2, currentFolder);
    inv.workingFolder = inv.outputFolder;
  } else {
    // Other commands, such as "t" or "l", have no folder, so the second value is a name or a list.
    // An empty value adds nothing.
    addName(parts.param2);
  }
  addName(parts.param3);
  // The list names every file already: with "-r" the program would also take same-named
  // files from every subfolder.
  if (isAdd && !lists.isEmpty() && names.isEmpty())
    switches.removeIf(
        [](const QString& s) { return s.compare(QLatin1String("-r"), Qt::CaseInsensitive) == 0; });

  if (!inv.command.isEmpty()) inv.arguments.append(inv.command);
  inv.arguments.append(SevenZipFixedSwitches());
  if (isAdd) inv.arguments.append(QStringLiteral("-snl"));
  inv.arguments.append(switches);
  if (isAdd && inv.password) inv.arguments.append(QStringLiteral("-p"));
  // Lists must come before "--", after which "-i@" would be a plain name. From "/w", an add of
  // "@l.txt" to "/b/x.7z" ends in "-i@/w/l.txt", "--", "/b/x.7z".
  inv.arguments.append(lists);
  inv.arguments.append(QStringLiteral("--"));
  if (!inv.archive.isEmpty()) inv.arguments.append(inv.archive);
  inv.arguments.append(names);
  return inv;
}

SevenZipInvocation TranslateCommandLine(const QStringList& args, const QString& currentFolder) {
  SevenZipInvocation inv;
  QStringList switches;
  std::vector<Positional> positionals;
  bool stop = false;
  bool haveCommand = false;
  for (const QString& arg : args) {
    // Only the first "--" ends the switches; a second one is kept as a positional. No command is
    // recognized after it either.
    if (!stop && arg == QLatin1String("--")) {
      stop = true;
    } else if (!stop && IsSwitch(arg)) {
      if (IsPasswordSwitch(arg))
        inv.password = arg.mid(2);
      else
        switches.append(arg);
    } else if (!haveCommand && !stop) {
      inv.command = arg.toLower();
      haveCommand = true;
    } else {
      positionals.push_back({arg, stop});
    }
  }

  const bool isAdd = inv.command == QLatin1String("a") || inv.command == QLatin1String("u");
  const bool isExtract = inv.command == QLatin1String("x") || inv.command == QLatin1String("e");
  auto isList = [](const Positional& p) {
    return !p.afterStop && p.text.startsWith(QLatin1Char('@'));
  };

  if (!positionals.empty()) {
    positionals[0].text = Absolute(positionals[0].text, currentFolder);
    inv.archive = positionals[0].text;
  }
  // A list in second place means that no base folder was given, so the working folder stays empty.
  if (positionals.size() > 1 && isAdd && !isList(positionals[1])) {
    inv.workingFolder = Absolute(positionals[1].text, currentFolder);
    // Taken out so that the folder is not packed as a name; index 1 is now the first name.
    positionals.erase(positionals.begin() + 1);
  } else if (positionals.size() > 1 && isExtract) {
    // Kept as given, not made absolute, since this branch leaves workingFolder empty.
    inv.outputFolder = positionals[1].text;
    switches.append(QStringLiteral("-o") + inv.outputFolder);
    positionals.erase(positionals.begin() + 1);
  }
  // True only when something follows the archive and all of it is lists: "@l.txt" alone drops
  // "-r", while "@l.txt" with "b.txt" keeps it.
  bool namesAreLists = positionals.size() > 1;
  for (std::size_t i = 1; i < positionals.size(); ++i) {
    Positional& p = positionals[i];
    if (isList(p)) {
      const QString path = p.text.mid(1);
      if (!path.isEmpty()) p.text = QLatin1Char('@') + Absolute(path, currentFolder);
    } else {
      namesAreLists = false;
    }
  }
  if (isAdd && namesAreLists)
    switches.removeIf(
        [](const QString& s) { return s.compare(QLatin1String("-r"), Qt::CaseInsensitive) == 0; });

  if (haveCommand) inv.arguments.append(inv.command);
  inv.arguments.append(SevenZipFixedSwitches());
  if (isAdd) inv.arguments.append(QStringLiteral("-snl"));
  inv.arguments.append(switches);
  if (isAdd && inv.password) inv.arguments.append(QStringLiteral("-p"));
  bool stopWritten = false;
  for (const Positional& p : positionals) {
    // "--" goes back before the first remaining positional that followed it, so an earlier "@"
    // argument is still read as a list.
    if (p.afterStop && !stopWritten) {
      inv.arguments.append(QStringLiteral("--"));
      stopWritten = true;
    }
    inv.arguments.append(p.text);
  }
  return inv;
}

}  // namespace qv

#pragma once
// Turns an archiver command line of the library's form into the argument vector of the
// 7-Zip command-line program:
// - "a": the argument after the archive is the base folder of the listed names; it becomes
//   the program's working folder, since the program has no base-folder argument. When the
//   names come from list files only, "-r" is dropped: the list already names every file,
//   and with "-r" the program would also take same-named files from every subfolder.
//   Symbolic links are stored as links ("-snl"), never followed.
// - "x": the argument after the archive is the output folder; it becomes "-o" + folder.
// - "-p" + password is taken out of the arguments: the password goes to the program's
//   standard input ("a" gets a bare "-p", which makes it read one; "x" and "t" read one
//   when the archive needs it, a bare "-p" would mean an empty password there).
// - Relative paths of the archive and of "@" list files are made absolute, since the
//   working folder may change; names are taken literally (no wildcards), and the console
//   speaks UTF-8.
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

struct SevenZipInvocation {
  QString command;        // lower case: "a", "x", "l", ...; empty when the line has none
  QString archive;        // absolute; empty when the line names none
  QString outputFolder;   // "x": the output folder
  QString workingFolder;  // "a": the base folder; by parts, "x": the output folder; else empty
  QStringList arguments;  // for the program; never holds a password
  std::optional<QString> password;
};

// currentFolder resolves relative paths (normally QDir::currentPath()).
SevenZipInvocation TranslateCommandLine(const QStringList& args, const QString& currentFolder);

// The parts of one command, each kept as the value it is: nothing in a value is ever split,
// unquoted or read as a switch or a wildcard.
struct SevenZipCommand {
  QString command;       // "a", "x", "l", "t", ...
  QStringList switches;  // the program's own switches, one an element ("-r", "-p" + password)
  QString param1;        // the archive
  QString param2;        // "a": the base folder; "x"/"e": the output folder; else a name
  QString param3;        // "@" + path: a list file; otherwise one name
};

// The same translation for a command given by its parts, each of which reaches the program
// as one argument of its own: the archive and plain names follow "--", a list file goes
// as "-i@" + path, an output folder as the working folder (made when missing, as "-o" would
// make it). A bare "@" stays an empty list, which the program refuses.
SevenZipInvocation TranslateCommand(const SevenZipCommand& parts, const QString& currentFolder);

// Switches put before the user's switches in every call: UTF-8 console and list files, no
// progress indicator, names taken literally.
QStringList SevenZipFixedSwitches();

}  // namespace qv

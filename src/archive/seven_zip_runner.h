#pragma once
// One run of the 7-Zip command-line program, described by typed options: the argument
// vector is built here and nowhere else. Every value (the archive, a list file, a name)
// reaches the program as one argument of its own, after "--" where it could pass for a
// switch; a password goes through standard input, never into the arguments.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv {

class CancelFlag;

enum class SevenZipOperation {
  Add,      // "a": the listed names, relative to the working folder, into the archive
  Extract,  // "x": the archive's entries (or the named ones) into the working folder
  Test,     // "t": every entry checked
  List,     // "l -slt": the technical listing
};

struct SevenZipOptions {
  SevenZipOperation operation = SevenZipOperation::List;
  QString archive;
  // The program's own switches, one an element ("-t7z", "-m0=Copy", "-y"); never a password.
  QStringList switches;
  // Add: the list file of the names to pack (one a line); empty: an empty list, which the
  // program refuses.
  QString listFile;
  // Add: the base folder of the listed names; Extract: the output folder (rather than "-o",
  // in which the program would put the archive's name in place of every "*"). Empty: the
  // current folder.
  QString workingFolder;
  // Entries named after the archive (Extract: only these).
  QStringList names;
  // Add: the archive is encrypted with it. Reading: the password the program asks for;
  // without one the program is given the empty password, so that it never waits.
  std::optional<QString> password;
  const CancelFlag* cancel = nullptr;  // stops the program when set
  unsigned int creationMask = 0;       // permission bits what the program creates never gets
  qint64 outputLimit = 1 << 20;        // bytes of output kept in the result
  // When set, receives the output line by line (CR and LF cut) instead of the result.
  std::function<void(const QByteArray& line)> onLine;
  // When set (and onLine is not), receives the output piece by piece instead of the result.
  std::function<void(const QByteArray& piece)> onOutput;
};

enum class SevenZipStatus {
  Done,      // exit status 0
  Warnings,  // exit status 1: done, but some files were left out
  Failed,    // any other status, or the program could not be started in its folder
  Stopped,   // the cancel request stopped it
  Missing,   // no 7-Zip program was found
};

struct SevenZipResult {
  SevenZipStatus status = SevenZipStatus::Missing;
  int exitCode = -1;  // the program's exit status; -1 when it did not end normally
  QByteArray output;  // standard output and error, up to outputLimit bytes (UTF-8)
  bool ok() const { return status == SevenZipStatus::Done; }
};

// The arguments of the program for the options (without the program itself).
QStringList SevenZipArguments(const SevenZipOptions& options);

SevenZipResult RunSevenZip(const SevenZipOptions& options);

}  // namespace qv

#pragma once
// The compressed backup of a job: the source list, the archive of one run and its listing
// in the run log.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace qv {

class LogList;
struct RunContext;

struct BackupJob;

// The switches of an add command for a level and the job's encryption, one an element: the
// level's method chain, and "-mhe=on" when encrypted (the headers, and so the names of the
// files, are encrypted too). No level chosen: none but "-mhe=on". The password itself goes
// to the program on its standard input.
QStringList CompressSwitches(int level, bool encrypt);
// The same as the text of a command line: without encryption "-r" follows; encrypted, "-p"
// and the password, in double quotes when it holds a blank or a tab (one holding a double
// quote cannot be written into a line and is left off: a bare "-p").
QString CompressSwitch(int level, bool encrypt, const QString& password);
// The password that opens the archives of the run (none when the job does not encrypt).
std::optional<QString> RunArchivePassword(const RunContext& run);
// Whether the password can be written into a command line.
bool PasswordFitsCommandLine(const QString& password);

// The source list of a source text: a text holding NUL characters loses its last two
// characters and is split at each NUL; any other text is a one-element list. A run keeps
// it as run.sourceList.
QStringList SourceListOf(const QString& sourceText);

enum class CompressOutcome {
  Written,          // the archive was written
  ArchiverMissing,  // no 7-Zip program: nothing was done
  Failed,           // no archive: the program failed or was stopped, or no source folder
};

// Packs the files of the run's single source folder into the archive. patterns and exclude
// are the job's FileTypes and SkipFileTypes; the run's size limit and encryption apply, and
// its counts take the failed files. An archive written with warnings (files that could not
// be read) is written all the same: each such file counts as a failed file, and the
// archiver's lines go into the run log with the listing.
CompressOutcome CompressFolder(RunContext& run, const QString& archivePath, const QString& patterns,
                               bool exclude);

// Writes the list file for the run's source folder (its names go to run.listedNames); its
// path, or empty when no file was chosen.
QString WriteCompressList(RunContext& run, const QString& patterns, bool exclude);

// Lists the new archive in the run log, after the lines the run gathered for it
// (run.archiveNotes: files left out, the archiver's warnings), and adds its row to the log
// list.
void WriteArchiveListing(RunContext& run, LogList& list, const QString& archivePath,
                         const BackupJob& job);

// The list file written for the archiver ("~complist.lst" in the private temporary folder).
QString CompressListPath();

}  // namespace qv

#pragma once
// The list file of a compressed run: the names of the chosen files of the source folder,
// relative to it, one a line, which the archiver reads through "@" + path.
#include <QString>
#include <QStringList>

namespace qv {

struct RunContext;

// "~complist.lst" in the private temporary folder; empty when there is no such folder.
QString CompressListPath();

// One line of the list file for a name relative to the source folder: in double quotes when
// it holds a blank, a tab, a comma or a double quote (the archiver trims blanks around a
// line and takes off one pair of surrounding quotes), otherwise as it is.
QString CompressListLine(const QString& relativeName);

// Collects the files below sourceFolder (always recursively) whose full paths match the
// patterns (exclude set: do not match), leaves out those above the run's size limit, and
// writes the list file whole (CR LF line ends, UTF-8, which the archiver is told). Returns its
// path, or an empty text when no file was chosen or the file could not be written. A name that a
// line cannot hold (a line break in it) is not listed, nor is a fifo, socket or device: each counts
// as a failed file and its line for the run log is added to notes. listed, when given, receives the
// relative names written, in order.
QString WriteCompressList(RunContext& run, const QString& sourceFolder, const QString& patterns,
                          bool exclude, QStringList& notes, QStringList* listed = nullptr);

}  // namespace qv

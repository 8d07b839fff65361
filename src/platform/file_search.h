#pragma once
// Folder enumeration through one reusable record (file_record.h).
//
// A folder's entries come in name order compared without regard to case (then by case, for
// names that differ only in case); "." and ".." are never delivered. The patterns use the
// wildcard matching of wildcard.h without regard to case, "*.*" matching every name. They are
// searched one after the other in the order of the pattern text, and an entry that matches
// several patterns is delivered once, under the first. The folder's names are read once; each
// entry is examined (one statx, links never followed) only when it is delivered, and not at
// all when the record asks for TypesOnly and the listing gives the entry's type.
//
//   FileSearchRec r;
//   SearchFirst(r, folder, "*.*");
//   while (r.Found) { ...; SearchNext(r); }
//   SearchClose(r);
#include <QString>
#include <QtGlobal>

#include "platform/file_record.h"

namespace qv {

// Starts a new search (closing one the record may still hold). Empty folder: nothing
// (Found false, result 0). Empty pattern text: looks up the folder path itself, by its exact
// name. Otherwise "/" is appended to the folder and the patterns are split at ";".
// FTP paths: Found false, no Error, result 0.
// Errors: a folder that cannot be opened sets Error to that failure; a folder in which
// nothing matched sets Error to ENOENT, unless a pattern would have matched "."
// (such as "*" or "*.*"): then the search ends without error and the handle stays open.
// Returns the record's Handle: positive while open, -1 when nothing was found.
qint32 SearchFirst(FileSearchRec& record, const QString& folder, const QString& patterns);

// As SearchFirst for the folder open as folderFd, whose path text is folder: the names are
// read from that descriptor (never from the path, so a folder renamed or swapped for a link
// meanwhile changes nothing), and each record's FolderFd is the search's own descriptor of
// it. Patterns that name another folder find nothing. An empty pattern text finds nothing.
//
// names: the folder's names read ahead (ReadFolderNames of the same open folder), which the
// search then takes instead of reading them itself; none, or names that could not be read:
// the search reads them.
struct FolderNames;
qint32 SearchFirstAt(FileSearchRec& record, int folderFd, const QString& folder,
                     const QString& patterns, const std::shared_ptr<FolderNames>& names = nullptr);

// Reads the names of the open folder folderFd now (on any thread), for a search of it later.
std::shared_ptr<FolderNames> ReadFolderNames(int folderFd);

// Delivers the next entry (moving on to the next patterns as needed). True when one was
// delivered; at the end the search is closed without Error.
bool SearchNext(FileSearchRec& record);

// Closes the search: Handle -1, Found false. True (also when none was open).
bool SearchClose(FileSearchRec& record);

// Lists the files below folder (depth first, entries in the order above) whose full paths
// match the patterns (MatchPatterns; exclude set: whose paths do not match). Symbolic links
// are listed as files and never descended; fifos, sockets and devices are left out (and go
// to special, when given, if their paths match). Replaces out with the full paths (from
// index 0) and returns their count. typesOnly: entries are examined only where the folder
// listing gives no type (TypesOnly of the search record).
int ListFiles(const QString& folder, bool recursive, QStringList& out, const QString& patterns,
              bool exclude, QStringList* special = nullptr, bool typesOnly = false);

}  // namespace qv

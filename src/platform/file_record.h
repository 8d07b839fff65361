#pragma once
// The file information record: one entry of a folder listing, or one path looked up by name,
// together with the state of the listing it came from.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "util/date_value.h"
#include "util/sys_error.h"

namespace qv {

// Path kinds.
constexpr qint32 kPathLocal = 1;    // anything else (absolute or relative)
constexpr qint32 kPathNetwork = 2;  // begins with "//"
constexpr qint32 kPathFtp = 3;      // begins with "ftp://" (any case); never opened

// Attribute bits, derived from the file type, the owner's write permission and the name.
constexpr quint32 kAttrReadOnly = 1;                 // the owner has no write permission
constexpr quint32 kAttrHidden = 2;                   // the name begins with "."
constexpr quint32 kAttrSystem = 4;                   // never derived; kept for masks
constexpr quint32 kAttrDirectory = 16;               // a folder (never a link to one)
constexpr quint32 kAttrArchive = 32;                 // a regular file or a symbolic link
constexpr quint32 kAttrNormal = 128;                 // no other bit
constexpr quint32 kAttrReparsePoint = 1024;          // a symbolic link
constexpr quint32 kAttrCompressed = 2048;            // never derived
constexpr quint32 kInvalidAttributes = 0xFFFFFFFFu;  // the attributes could not be read

// One time stamp of a file.
struct FileTimeRec {
  bool Invalid = true;  // no value, or the value lies outside the years 100..9999
  DateValue Local = 0;  // local wall-clock time
  DateValue Utc = 0;    // UTC wall-clock time
  qint64 Raw = -1;      // nanoseconds since 1970-01-01 UTC (meaningful when !Invalid)
};

namespace detail {
struct SearchState;
}

// The state of one folder enumeration with the entry found last. A default-constructed record
// is a fresh search. ApiFileInfo returns the same record for a single path.
struct FileSearchRec {
  SysError Error;           // the error the search (or the lookup) ended on, else none
  bool Found = false;       // the record holds a valid entry
  QStringList Patterns;     // the patterns of this search, split at ";"
  qint32 PatternIndex = 0;  // index of the pattern being searched
  qint32 PatternCount = 0;  // highest pattern index
  QString Spec;             // current search specification: folder followed by the pattern
  qint32 Handle = -1;       // search handle (positive while a search is open); -1 when closed
  qint32 Kind = 0;          // path kind of Spec
  QString FullPath;         // Folder + Name
  QString Folder;           // folder part of Spec, with its trailing "/"
  QString Name;             // the entry's name
  QString ShortName;        // there are no short names here: equal to Name
  QString Extension;        // text after the last "." of Name, empty when there is none
  quint32 Attributes = 0;   // attribute bits (above)
  bool IsFolder = false;    // the directory bit is set
  bool IsFile = false;      // the directory bit is clear (links and special files included)
  FileTimeRec Created;      // birth time, where the file system reports it
  FileTimeRec Accessed;     // last access
  FileTimeRec Written;      // last modification
  qint64 Size = 0;          // bytes; 0 for folders; -1 when no size could be read
  qint64 AllocSize = 0;     // equal to Size (no compressed sizes here); 0 for folders

  // What this platform adds.
  bool IsLink = false;     // a symbolic link, never followed (IsFolder false even when it
                           // points to a folder)
  QString LinkTarget;      // the link's target text
  bool IsSpecial = false;  // a fifo, socket or device: never opened
  quint32 Mode = 0;        // st_mode (type and permission bits)
  int FolderFd = -1;       // the open folder that holds the entry under Name, borrowed from
                           // the enumeration or the caller and valid while that is open;
                           // -1: the entry is reached through FullPath
  bool TypesOnly = false;  // set before a search: an entry whose type the folder listing
                           // gives is not examined, only its names, type fields and
                           // Attributes are filled (no times, Size -1, Mode 0)

  // The open enumeration (names of the folder being listed). Copies of the record share it
  // (a copy that moves on moves the others on); released by SearchClose or with the last copy.
  std::shared_ptr<detail::SearchState> State;
};

}  // namespace qv

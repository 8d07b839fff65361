#pragma once
// Path texts with "/" as the separator. A path's drive is the mount point that holds it.
// None of these touches the file system (the mount table is a snapshot, mount_table.h).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qv {

struct FileSearchRec;

// kPathFtp for "ftp://" (any case), kPathNetwork for a leading "//", else kPathLocal.
qint32 PathKindOf(const QString& path);

// The path with "/" appended when it does not end with one; an empty path gives "/".
// Blanks are kept: names may begin or end with them here.
QString AddBackslash(const QString& path);

// Text after the last separator (one trailing separator dropped); the first character
// when there is none.
QString GetSourceFolderName(const QString& path);

// The text after the last "/"; empty when there is none.
QString GetFileName(const QString& path);

// The text up to and including the last "/", with "/" appended when missing; empty when the
// path has no "/". "http://host" stays whole.
QString GetParentFolder(const QString& path);

// The root part of AddBackslash(path): for an absolute path its mount point as the mount table
// writes it ("/", "/media/u/USB"); for "//server/share/x" the text "//server/share/"; for a
// scheme ("ftp://x") the scheme with its colon ("ftp:"); for a relative path its first
// component with its "/".
QString GetPathRoot(const QString& path);

// True for a mount point ("/", "/media/u/USB/") and for a network server root ("//server/").
// Relative and empty paths are not roots.
bool IsRootPath(const QString& path);

// Sets the record's Kind from spec and, except for FTP, its Folder: the text up to and
// including the last "/" before the search text's last character (a trailing "/" is not counted);
// empty when there is none, or for a network path when it is one of the two leading ones.
void SplitSearchPath(const QString& spec, FileSearchRec& record);

// The path in the file system's encoding, NUL-terminated (QByteArray::constData). No
// extended-length prefix exists here; allowLong is kept for callers and ignored.
QByteArray ApiPath(const QString& path, bool allowLong = true);

}  // namespace qv

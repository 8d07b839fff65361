#pragma once
// Named file-type lists ("圖片檔案" = "*.jpeg;*.jpg;..."), kept in FileType.txt in the data
// folder. Element 0 of the table is always the built-in "所有檔案" with "*.*".
#include <QString>
#include <vector>

#include "util/sys_error.h"

namespace qv {

struct FileTypeList {
  QString Patterns;  // wildcard patterns separated by ";"
  QString Name;      // display name
};

// FileType.txt in the data folder.
QString FileTypesFilePath();

// The built-in element 0.
FileTypeList AllFilesList();

// Replaces table by element 0, then one list per line of FileType.txt that holds a TAB (name
// before the first TAB, patterns up to the second), as they stand. A file that cannot be read
// is replaced by the built-in lists first; when even that fails only element 0 remains.
void LoadFileTypeLists(std::vector<FileTypeList>& table);

// Writes the lists of table from element 1 on, skipping those with an empty name or pattern
// text, as name TAB patterns CR LF, whole or not at all. Returns the error of the write; the
// table stays as it is either way.
SysError SaveFileTypeLists(const std::vector<FileTypeList>& table);

// Replaces FileType.txt by the nine built-in lists; failures are ignored.
void WriteDefaultFileTypes();

}  // namespace qv

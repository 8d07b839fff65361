#pragma once
#include <QString>
#include <QtGlobal>

namespace qv {

// Makes a folder path exist by creating its missing folders one level at a time; true
// when the whole path exists afterwards. Each folder created adds 1 to CntSrcFolders.
bool EnsureFolder(const QString& path, quint32 attributes);

}  // namespace qv

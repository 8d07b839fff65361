#pragma once
// The built-in contents of the rule files, as the program carries them.
#include <QByteArray>
#include <QString>

namespace qv {

// The built-in file of the given name ("EXCLUSIONS", "FILEFILTERS") in the system code page;
// empty for an unknown name.
QByteArray BuiltInFile(const QString& name);

// Replaces the content of path by the built-in file, whole or not at all. False when the
// name is unknown or the file could not be written.
bool WriteBuiltInFile(const QString& name, const QString& path);

}  // namespace qv

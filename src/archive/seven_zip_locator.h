#pragma once
// Where the 7-Zip command-line program is: 7zz (Debian's 7zip package), else 7z, found on
// the search path, else the program named by the setting "SevenZipPath" of the per-user
// settings store. The program takes the place of the archiver library; without it every
// archive function reports that the library is missing.
#include <QString>

namespace qv {

// Absolute path of the program; empty when none is found.
QString SevenZipProgram();
inline bool SevenZipAvailable() { return !SevenZipProgram().isEmpty(); }

}  // namespace qv

#pragma once
// The program's data folder, which stands for "the folder of the executable": the job
// table, the rule files and the Log folder live there, and it is the current directory.
#include <QString>

namespace qv {

// QUORVANE_HOME when set, else the per-user application data folder; absolute, without a
// trailing separator.
QString DataFolder();
// DataFolder() + "/" + name.
QString DataFilePath(const QString& name);
// Creates the data folder when missing, with mode 0700 (its parents as usual); true when it
// exists afterwards.
bool EnsureDataFolder();
// Makes the data folder the current directory.
bool EnterDataFolder();

}  // namespace qv

#pragma once
// The start-with-the-system entry: an XDG autostart file,
// $XDG_CONFIG_HOME/autostart/Ostrevo.desktop, that runs the program when the user logs on.
#include <QString>

namespace qv {

QString AutostartEntryPath();
// The entry's text for a program path (Exec quoted and escaped as desktop entries need).
QString AutostartEntryText(const QString& programPath);
// The program the entry's Exec line starts, as written: empty when there is no entry or no
// such line.
QString AutostartEntryProgram();
// True when the entry is there and starts another program than the running one.
bool AutostartNamesOtherProgram();
// Writes (with the running program's path) or removes the entry; failures are ignored.
void SetAutostartEntry(bool enabled);

}  // namespace qv

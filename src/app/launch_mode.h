#pragma once
// How the program was started: which arguments it got and whether a display is there.
#include <QString>
#include <QStringList>

namespace qv {

// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set and QT_QPA_PLATFORM
// is not "offscreen". Read from the environment before any application object exists.
bool HasDisplay();

// "--service" as the first argument.
bool IsServiceRequest(const QStringList& arguments);

// The job names among arguments: every argument but the first "--", which ends the options.
QStringList JobNames(const QStringList& arguments);

// "-h" or "--help" as the only argument.
bool IsHelpRequest(const QStringList& arguments);

// The command line as a job shortcut writes it: every argument between double quotes,
// inner double quotes doubled, joined by single blanks.
QString QuotedCommandLine(const QStringList& arguments);

// The short usage text of --help.
QString UsageText();

// Writes text and a line end to the standard error (or output) stream in the locale's
// encoding.
void PrintError(const QString& text);
void PrintOutput(const QString& text);

}  // namespace qv

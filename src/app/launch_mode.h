#pragma once
// How the program was started: which arguments it got and whether a display is there.
#include <QString>
#include <QStringList>

namespace qv {

// Exit status of a command line that is wrong or names nothing to do.
constexpr int kExitUsage = 2;

// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set and QT_QPA_PLATFORM
// is not "offscreen". Read from the environment before any application object exists.
bool HasDisplay();

// "--service" as the first argument.
bool IsServiceRequest(const QStringList& arguments);

// The job names among arguments: every argument but the first "--", which ends the options,
// and the "--quiet" before it.
QStringList JobNames(const QStringList& arguments);

// "--quiet" before any "--": a run of named jobs shows no progress.
bool IsQuietRequest(const QStringList& arguments);

// What is wrong with the arguments, as a line for the standard error stream; empty when
// nothing is. A word beginning with "-" before any "--" is an option: an unknown one, or a
// known one out of its place, is an error (exit status 2), never a job name.
QString ArgumentError(const QStringList& arguments);

// "--version" or "--list" as the only argument.
bool IsVersionRequest(const QStringList& arguments);
bool IsListRequest(const QStringList& arguments);

// "Quorvane 2.05": the program and its version, for --version.
QString VersionText();

// Said without a display and without arguments: how to start the window or the service.
QString NoDisplayAdvice();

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

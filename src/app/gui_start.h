#pragma once
// The windowed program: single instance, main window, tray icon and the event loop.
#include <QStringList>

namespace qv {

// Exit status when another instance holds the data folder's lock.
constexpr int kGuiExitLocked = 3;

// Runs the program with its main window until the exit command; arguments are those of the
// command line (job names, "--" ending the options). With job names, the exit status is that
// of their runs.
int RunGui(int argc, char** argv, const QStringList& arguments);

}  // namespace qv

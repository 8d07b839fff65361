#pragma once

namespace qv {

// The program with its main window and tray icon.
int RunWindowed(int argc, char** argv);

}  // namespace qv

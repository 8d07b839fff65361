#pragma once

namespace qv {

// The program: start-up, the main loop and the exit status.
int RunProgram(int argc, char** argv);

}  // namespace qv

#pragma once
// The steps that end every batch of runs, whoever started them: the scheduler tick, a
// command line, the window's run and restore commands.

namespace qv {

struct RunControl;

// The cancel request and the running flag cleared, status panel 2 emptied, the process
// back at normal priority, the progress panel hidden.
void EndRunSteps(RunControl& control);

}  // namespace qv

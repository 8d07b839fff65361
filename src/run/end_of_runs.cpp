/*
 * Returns the shared run state to idle; since this also clears the cancel request, a caller that
 * needs it must read it first.
 */
#include "run/end_of_runs.h"

#include <QString>

#include "model/options.h"
#include "platform/process_priority.h"
#include "util/progress_sink.h"
#include "util/run_control.h"

namespace qv {

void EndRunSteps(RunControl& control) {
  control.CancelBackup = false;
  control.IsBackingUp = false;
  ProgressSink& sink = Progress();
  sink.SetStatusText(2, QString());
  ApplyBackupPriority(kNormalPriorityIndex);
  sink.ShowProgressPanel(false);
}

}  // namespace qv

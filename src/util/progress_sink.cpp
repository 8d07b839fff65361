#include "util/progress_sink.h"

#include "util/pump.h"
#include "util/run_control.h"

namespace qv {
namespace {
ProgressSink& Silent() {
  static ProgressSink sink;
  return sink;
}
ProgressSink*& Current() {
  static ProgressSink* sink = nullptr;
  return sink;
}
}  // namespace

int ProgressSink::FileCopyProgress(qint64, qint64, qint32, qint64, qint64, qint64) { return 0; }

// A thread that may not pump the window's messages (a worker, the thread of a preview) draws
// nothing either: the sink belongs to the run's own thread.
ProgressSink& Progress() { return Current() && MayPumpHere() ? *Current() : Silent(); }
void SetProgressSink(ProgressSink* sink) { Current() = sink; }

}  // namespace qv

/*
 * Keeps one process-wide sink pointer, with a shared do-nothing sink behind it; an installed sink
 * must be replaced before it is destroyed.
 */
#include "util/progress_sink.h"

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

ProgressSink& Progress() { return Current() ? *Current() : Silent(); }
void SetProgressSink(ProgressSink* sink) { Current() = sink; }

}  // namespace qv

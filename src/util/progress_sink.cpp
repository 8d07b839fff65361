#include "util/progress_sink.h"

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
thread_local bool t_reports = true;
}  // namespace

int ProgressSink::FileCopyProgress(qint64, qint64, qint32, qint64, qint64, qint64) { return 0; }

ProgressSink& Progress() { return Current() && t_reports ? *Current() : Silent(); }
void SetProgressSink(ProgressSink* sink) { Current() = sink; }
void SilenceProgressHere() { t_reports = false; }

}  // namespace qv

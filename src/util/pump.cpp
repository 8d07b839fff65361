#include "util/pump.h"

namespace qv {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
// Cleared on the run's worker threads: only the thread of the user interface pumps.
thread_local bool t_mayPump = true;
}  // namespace

void PumpMessages() {
  if (t_mayPump && Hook()) Hook()();
}
void MarkWorkerThread() { t_mayPump = false; }
bool MayPumpHere() { return t_mayPump; }
void SetPumpHook(std::function<void()> hook) { Hook() = std::move(hook); }
bool HasPumpHook() { return static_cast<bool>(Hook()); }

}  // namespace qv

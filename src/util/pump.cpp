#include "util/pump.h"

namespace qv {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void PumpMessages() {
  if (Hook()) Hook()();
}
void SetPumpHook(std::function<void()> hook) { Hook() = std::move(hook); }
bool HasPumpHook() { return static_cast<bool>(Hook()); }

}  // namespace qv

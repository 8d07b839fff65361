#include "util/pump.h"

#include <thread>

namespace qv {
namespace {
std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}
// The thread that set the hook: only it pumps.
std::thread::id& Owner() {
  static std::thread::id owner;
  return owner;
}
}  // namespace

void PumpMessages() {
  if (Hook() && std::this_thread::get_id() == Owner()) Hook()();
}
void SetPumpHook(std::function<void()> hook) {
  Owner() = std::this_thread::get_id();
  Hook() = std::move(hook);
}
bool HasPumpHook() { return Hook() && std::this_thread::get_id() == Owner(); }

}  // namespace qv

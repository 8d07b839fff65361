#pragma once
// Lets the user interface breathe during long work on its own thread. Runs take a thread of
// their own, so only what still works on the window's thread pumps.
#include <functional>

namespace qv {

// Dispatches every event waiting for the thread that set the hook, then returns. Never
// waits. Does nothing on any other thread.
void PumpMessages();
// The application's hook (QCoreApplication::processEvents), set on the thread it pumps;
// empty: no pumping.
void SetPumpHook(std::function<void()> hook);
// True on the thread that set a hook, i.e. there is a user interface to keep alive here.
bool HasPumpHook();

}  // namespace qv

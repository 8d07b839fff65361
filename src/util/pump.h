#pragma once
// Lets the user interface breathe during long work on its own thread.
#include <functional>

namespace qv {

// Dispatches every event waiting for the UI thread, then returns. Never waits. Does nothing
// on a worker thread.
void PumpMessages();
// Marks the calling thread as a worker of a run: it never pumps.
void MarkWorkerThread();
// False on a worker thread.
bool MayPumpHere();
// The application's hook (QCoreApplication::processEvents); empty: no pumping.
void SetPumpHook(std::function<void()> hook);
// True when a hook is set, i.e. there is a user interface to keep alive.
bool HasPumpHook();

}  // namespace qv

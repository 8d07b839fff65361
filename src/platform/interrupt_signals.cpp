#include "platform/interrupt_signals.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "util/run_control.h"

namespace qv {
namespace {

// A stop that has not ended the run this long after the first signal is stuck: a further
// signal then ends the program as the signal would. A stop normally takes well under a second
// (the archiver gets 5 s to clean up).
constexpr std::time_t kStuckSeconds = 10;

volatile std::sig_atomic_t gFirstSignalAt = 0;  // monotonic seconds
volatile std::sig_atomic_t gRunUnderWay = 1;
// The cancel request the handlers set while an InterruptHandlers object lives.
CancelFlag* gTarget = nullptr;
struct sigaction gPrevious[2];

std::time_t MonotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec;
}

void Note(const char* text, size_t size) {
  const ssize_t ignored = ::write(STDERR_FILENO, text, size);
  (void)ignored;
}

// Only async-signal-safe calls here.
void OnInterrupt(int signal) {
  const int savedErrno = errno;
  const std::time_t now = MonotonicSeconds();
  if (gTarget == nullptr) {
    errno = savedErrno;
    return;
  }
  if (!gTarget->Signalled()) {
    gFirstSignalAt = static_cast<std::sig_atomic_t>(now);
    gTarget->SetFromSignal();
    static const char kNote[] = "\n已收到中斷要求，正在結束目前的備份……\n";
    if (gRunUnderWay) Note(kNote, sizeof kNote - 1);
  } else if (now - gFirstSignalAt >= kStuckSeconds) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    ::raise(signal);  // delivered as this handler returns
  } else {
    // The run is stopping: ending it now would leave a file half-copied.
    static const char kNote[] = "\n正在結束目前的備份，請稍候……\n";
    Note(kNote, sizeof kNote - 1);
  }
  errno = savedErrno;
}

}  // namespace

bool InterruptRequested() { return gTarget != nullptr && gTarget->Signalled(); }

void SetInterruptNoteForRun(bool runUnderWay) { gRunUnderWay = runUnderWay ? 1 : 0; }

bool WaitForInterrupt(int ms) {
  // Blocked while the flag is tested, let through only inside ppoll: a signal arriving
  // between the test and the wait still ends the wait.
  sigset_t interrupts;
  sigset_t previous;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
  if (!InterruptRequested() && ms > 0) {
    const timespec wait{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    ::ppoll(nullptr, 0, &wait, &previous);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return InterruptRequested();
}

InterruptHandlers::InterruptHandlers(CancelFlag& target) {
  gTarget = &target;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &gPrevious[0]);
  sigaction(SIGTERM, &action, &gPrevious[1]);
}

InterruptHandlers::~InterruptHandlers() {
  sigaction(SIGINT, &gPrevious[0], nullptr);
  sigaction(SIGTERM, &gPrevious[1], nullptr);
  gTarget = nullptr;
}

}  // namespace qv

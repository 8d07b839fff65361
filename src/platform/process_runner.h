#pragma once
// Runs an outside program with an argument vector (never through a shell) and waits for it
// on the calling thread; a cancel request of the run stops the program.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace qv {

class CancelFlag;

struct ProcessRequest {
  QString program;
  QStringList arguments;
  QString workingFolder;  // empty: the current directory
  // Written to the program's standard input, which is then closed. Secrets go here, never
  // into the arguments or the environment.
  QByteArray standardInput;
  // Permission bits that files and folders the program creates never get (added to the
  // creation mask it inherits).
  unsigned int creationMask = 0;
  // Stop the program when this request to stop is set while it runs (none: never).
  const CancelFlag* cancel = nullptr;
  // Bytes of output kept (standard output and error merged); the rest is read and dropped.
  qint64 outputLimit = 1 << 20;
  // When set, receives the output piece by piece instead of the result.
  std::function<void(const QByteArray&)> onOutput;
};

struct ProcessResult {
  bool started = false;
  bool canceled = false;  // stopped because of the request's cancel
  bool crashed = false;
  int exitCode = -1;  // the program's exit status; -1 when it did not end normally
  QByteArray output;
  bool ok() const { return started && !canceled && !crashed && exitCode == 0; }
};

// Blocks until the program has ended; the request's cancel is looked at every few tens of
// milliseconds meanwhile. Never call it on the window's thread.
ProcessResult RunProcess(const ProcessRequest& request);

// Tests: a function that every wait for a running program calls after each slice of its wait,
// before it looks at the cancel, on the thread that waits; empty: none.
void SetWaitSliceHook(std::function<void()> hook);

}  // namespace qv

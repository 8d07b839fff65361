#include "platform/process_runner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include "util/run_control.h"
#include "util/test_hook.h"

namespace qv {
namespace {
constexpr int kSliceMs = 30;        // how long one wait lasts between two looks at the cancel
constexpr int kStopGraceMs = 5000;  // time a stopped program gets to clean up
constexpr int kStartTimeoutMs = 30000;

TestHook g_waitSlice;

void Collect(QProcess& process, const ProcessRequest& request, QByteArray& output) {
  const QByteArray chunk = process.readAll();
  if (chunk.isEmpty()) return;
  if (request.onOutput) {
    request.onOutput(chunk);
    return;
  }
  const qint64 room = request.outputLimit - output.size();
  if (room > 0) output.append(chunk.left(room));
}
}  // namespace

ProcessResult RunProcess(const ProcessRequest& request) {
  ProcessResult result;
  QProcess process;
  process.setProgram(request.program);
  process.setArguments(request.arguments);
  if (!request.workingFolder.isEmpty()) process.setWorkingDirectory(request.workingFolder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  // A stable, UTF-8 console for the program whatever the user's locale.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // The zone the C library would read anyway, named so that it is read once: without TZ it
  // checks the zone file again for every local time, two system calls per archive entry.
  if (!env.contains(QStringLiteral("TZ")))
    env.insert(QStringLiteral("TZ"), QStringLiteral(":/etc/localtime"));
  process.setProcessEnvironment(env);
  // Without a controlling terminal the program reads a password from its standard input
  // and never from the terminal; it ends with this process.
#ifdef Q_OS_UNIX
  const mode_t mask = mode_t(request.creationMask & 0777);
  process.setChildProcessModifier([mask] {
    ::setsid();
    if (mask != 0) ::umask(::umask(0) | mask);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  });
#endif

  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(kStartTimeoutMs)) {
    process.kill();
    process.waitForFinished(kStopGraceMs);
    return result;
  }
  result.started = true;
  if (!request.standardInput.isEmpty()) {
    process.write(request.standardInput);
    process.waitForBytesWritten(kStartTimeoutMs);
  }
  process.closeWriteChannel();

  QElapsedTimer stopping;
  QElapsedTimer sinceLook;
  sinceLook.start();
  while (process.state() != QProcess::NotRunning) {
    // Output read piece by piece is handed on as it comes, so that its reader works while
    // the program still writes.
    if (!request.onOutput || !process.waitForReadyRead(kSliceMs)) process.waitForFinished(kSliceMs);
    Collect(process, request, result.output);
    if (process.state() == QProcess::NotRunning) break;
    if (request.onOutput && sinceLook.elapsed() < kSliceMs) continue;
    sinceLook.restart();
    g_waitSlice();
    if (request.cancel != nullptr && *request.cancel && !result.canceled) {
      result.canceled = true;
      process.terminate();  // the program removes what it had begun to write
      stopping.start();
    } else if (result.canceled && stopping.elapsed() > kStopGraceMs) {
      process.kill();
    }
  }
  Collect(process, request, result.output);
  if (process.exitStatus() == QProcess::CrashExit) {
    result.crashed = !result.canceled;
  } else {
    result.exitCode = process.exitCode();
  }
  return result;
}

void SetWaitSliceHook(std::function<void()> hook) { g_waitSlice.Set(std::move(hook)); }

}  // namespace qv

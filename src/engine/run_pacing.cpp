#include "engine/run_pacing.h"

#include <QDateTime>
#include <QTime>
#include <ctime>

#include "logs/run_log.h"
#include "platform/posix_fs.h"
#include "util/clock.h"
#include "util/pump.h"

namespace qv {

namespace {

constexpr long kPumpIntervalNs = 8 * 1000 * 1000;

qint64 g_lastPump = 0;
bool g_timeValid = false;

}  // namespace

void PumpWhenDue() {
  if (!MayPumpHere()) return;  // a worker: its pacing belongs to the run's thread
  const qint64 now = sys::CoarseMonotonicNs();
  if (g_lastPump != 0 && now >= g_lastPump && now - g_lastPump < kPumpIntervalNs) return;
  g_lastPump = now;
  PumpMessages();
}

void ResetRunPacing() {
  g_lastPump = 0;
  g_timeValid = false;
}

const QString& LineTime() {
  // The text holds until the clock reaches its next second; the tick count follows the same
  // clock (also a clock set by tests) and is far cheaper to read than the time itself.
  static QString text;
  static quint64 builtAt = 0;
  static quint64 validFor = 0;
  const quint64 tick = TickCountNow();
  if (g_timeValid && ((tick - builtAt) & 0xFFFFFFFFu) < validFor) return text;
  const QDateTime now = Now();
  text = LogNow();
  builtAt = TickCountNow();
  validFor = static_cast<quint64>(1000 - now.time().msec());
  g_timeValid = true;
  return text;
}

}  // namespace qv

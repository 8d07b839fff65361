#include "engine/run_pacing.h"

#include <QDateTime>
#include <QTime>
#include <atomic>

#include "logs/run_log.h"
#include "util/clock.h"

namespace qv {

namespace {

// Each run starts a new generation: the time texts of earlier runs are not reused.
std::atomic<quint64> g_runGeneration{1};

// What each thread of a run keeps for itself: its time text.
struct ThreadPacing {
  quint64 generation = 0;  // of the run the time text was built in
  QString text;
  quint64 builtAt = 0;
  quint64 validFor = 0;
};
thread_local ThreadPacing t_pacing;

}  // namespace

void ResetRunPacing() { g_runGeneration.fetch_add(1, std::memory_order_relaxed); }

const QString& LineTime() {
  // The text holds until the clock reaches its next second; the tick count follows the same
  // clock (also a clock set by tests) and is far cheaper to read than the time itself.
  ThreadPacing& pacing = t_pacing;
  const quint64 generation = g_runGeneration.load(std::memory_order_relaxed);
  const quint64 tick = TickCountNow();
  if (pacing.generation == generation && ((tick - pacing.builtAt) & 0xFFFFFFFFu) < pacing.validFor)
    return pacing.text;
  const QDateTime now = Now();
  pacing.text = LogNow();
  pacing.builtAt = TickCountNow();
  pacing.validFor = static_cast<quint64>(1000 - now.time().msec());
  pacing.generation = generation;
  return pacing.text;
}

}  // namespace qv

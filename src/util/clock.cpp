/*
 * Wall-clock time and tick count share one replaceable function: a clock set through SetClock
 * drives both, and an empty one falls back to the system time and a timer started at first use.
 */
#include "util/clock.h"

#include <QElapsedTimer>

namespace qv {
namespace {
std::function<QDateTime()>& ClockFn() {
  static std::function<QDateTime()> fn;
  return fn;
}
}  // namespace

QDateTime Now() {
  const auto& fn = ClockFn();
  return fn ? fn() : QDateTime::currentDateTime();
}

DateValue NowValue() { return ToDateValue(Now()); }

void SetClock(std::function<QDateTime()> clock) { ClockFn() = std::move(clock); }

quint64 TickCountNow() {
  if (ClockFn()) return static_cast<quint32>(ClockFn()().toMSecsSinceEpoch());
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<quint32>(timer.elapsed());
}

}  // namespace qv

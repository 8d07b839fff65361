#pragma once
// The one source of the current time. Tests set a clock of their own.
#include <QDateTime>
#include <functional>

#include "util/date_value.h"

namespace qv {

// Current local wall-clock time.
QDateTime Now();
DateValue NowValue();

// Replaces the clock; an empty function restores the system clock.
void SetClock(std::function<QDateTime()> clock);

// Milliseconds since an arbitrary start, as an unsigned 32-bit count widened to 64 bits
// (it wraps like the system tick count). Follows the clock when one is set.
quint64 TickCountNow();

}  // namespace qv

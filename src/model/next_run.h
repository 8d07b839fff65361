#pragma once
// Next-run computation: from a job's stored NextRun, whole interval steps forward until a
// time that is not in the past and not on a refused week day.
//
// One step adds EveryMinutes minutes, EveryHours hours, EveryDays days, EveryWeeks weeks
// (exact wall-clock durations) and then EveryMonths calendar months (a day missing in the
// target month becomes its last day, and a chain keeps the shortened day). Week days are
// numbered from Sunday = 1 to Saturday = 7 always, whatever the user's first day of the
// week; RefusedDays holds bit 2^d for a refused day d.
//
// A record that cannot reach an allowed time (every count 0 or negative, a step that does
// not move the time forward, every reachable step on a refused day, a walk past the end
// of the calendar, or a mixed months-and-minutes walk longer than its step bound) gets
// UnreachableNextRun(): the last second of 9999-12-31. Such a job is
// never due again, so it cannot run at every tick; it stays visible in the job list and
// gets a real time again when the user gives it a working timetable.
#include <QtGlobal>

#include "util/date_value.h"

namespace qv {

struct BackupJob;

// 9999-12-31 23:59:59.
DateValue UnreachableNextRun();

// The first slot at or after now; refused days count only for active jobs. A NextRun
// equal to now, or in the future and allowed, comes back unchanged.
DateValue ScheduleNextRun(const BackupJob& job);

// The first slot strictly after now that is not on a refused day, for active and inactive
// jobs alike. The result is always later than now.
DateValue AdvanceNextRun(const BackupJob& job);

// True when the week day of x is refused by the bit set.
bool IsRefusedDay(qint32 refusedDays, DateValue x);

}  // namespace qv

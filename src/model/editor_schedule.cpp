/*
 * Translates between the timetable page and a job's schedule fields. For display, the page asks
 * which interval kind and count to select. For storing, ApplyTimetable runs TimetableError first,
 * then writes the interval, the refused days and the start, and lets ScheduleNextRun move the
 * start on. Kinds are plain list indexes that must keep the order of IntervalKind, because texts,
 * maxima and counts are looked up by them.
 */
#include "model/editor_schedule.h"

#include "model/backup_job.h"
#include "model/next_run.h"
#include "util/date_value.h"
#include "util/locale_text.h"

namespace qv {
namespace {

bool ValidKind(int kind) { return kind >= 0 && kind < kIntervalKindCount; }

const QString kNoIntervalMessage = QStringLiteral("請選擇一個您所要備份的時間！");
const QString kAllDaysMessage =
    QStringLiteral("您所指定的星期無法辨識，備份排程將會無法正常進行！");
// Bits 1 to 7, together 254. Bit 0 stands for no day, since week days count from 1.
constexpr qint32 kAllDays = 2 | 4 | 8 | 16 | 32 | 64 | 128;

}  // namespace

QString IntervalKindText(int kind) {
  static const QString texts[kIntervalKindCount] = {
      QStringLiteral("每幾分鐘內備份一次"), QStringLiteral("每幾小時內備份一次"),
      QStringLiteral("每幾天內備份一次"), QStringLiteral("每幾週內備份一次"),
      QStringLiteral("每幾個月內備份一次")};
  return ValidKind(kind) ? texts[kind] : QString();
}

QString IntervalSentence(int kind) {
  static const QString texts[kIntervalKindCount] = {
      QStringLiteral("我要在每　　　　　分鐘內備份一次"),
      QStringLiteral("我要在每　　　　　小時內備份一次"),
      QStringLiteral("我要在每　　　　　天內備份一次"),
      QStringLiteral("我要在每　　　　　週內備份一次"),
      QStringLiteral("我要在每　　　　　個月內備份一次")};
  return ValidKind(kind) ? texts[kind] : QString();
}

// Must equal the run of spaces inside the texts of IntervalSentence, or the count box cannot be
// placed over it.
QString IntervalSentenceGap() { return QString(5, QChar(0x3000)); }

int IntervalMaximum(int kind) {
  static const int maxima[kIntervalKindCount] = {60, 24, 7, 5, 12};
  return ValidKind(kind) ? maxima[kind] : 0;
}

qint32 IntervalCount(const BackupJob& job, int kind) {
  switch (kind) {
    case 0:
      return job.EveryMinutes;
    case 1:
      return job.EveryHours;
    case 2:
      return job.EveryDays;
    case 3:
      return job.EveryWeeks;
    case 4:
      return job.EveryMonths;
    default:
      return 0;
  }
}

int ShownIntervalCount(const BackupJob& job, int kind) {
  const qint32 n = IntervalCount(job, kind);
  // A count the box cannot hold shows as 0, not as the nearest entry: 90 minutes gives 0, since
  // that box ends at 60.
  return n >= 0 && n <= IntervalMaximum(kind) ? n : 0;
}

int ShownIntervalKind(const BackupJob& job, int current) {
  int kind = current;
  // The loop does not stop at the first hit, so larger units win: a job with 1 hour and 2 months
  // shows months.
  for (int k = 0; k < kIntervalKindCount; ++k)
    if (IntervalCount(job, k) > 0) kind = k;
  return kind;
}

QString WeekDayCaption(int weekday) {
  static const QString names[7] = {QStringLiteral("星期日"), QStringLiteral("星期一"),
                                   QStringLiteral("星期二"), QStringLiteral("星期三"),
                                   QStringLiteral("星期四"), QStringLiteral("星期五"),
                                   QStringLiteral("星期六")};
  return weekday >= 1 && weekday <= 7 ? names[weekday - 1] : QString();
}

QString TimetableError(const TimetableInput& input) {
  if (!ValidKind(input.kind) || input.count == 0) return kNoIntervalMessage;
  // A whole number of weeks always lands on the start date's week day.
  const bool wholeWeeks = (input.kind == int(IntervalKind::Days) && input.count == 7) ||
                          input.kind == int(IntervalKind::Weeks);
  if (input.startDate.isValid()) {
    const int w = WeekdaySundayFirst(input.startDate);
    // With Monday as day 2, its bit is 4: starting on a Monday every 2 weeks is refused when that
    // bit is set, while every 3 days passes because later runs reach other days.
    if (wholeWeeks && (input.refusedDays & (1 << w)))
      return QStringLiteral("您的指定的 ") + DayName(w, false) +
             QStringLiteral(" 時間並無法讓備份排程正常進行！");
  }
  if ((input.refusedDays & kAllDays) == kAllDays) return kAllDaysMessage;
  return {};
}

bool ApplyTimetable(BackupJob& job, const TimetableInput& input) {
  // Checked before the first write, so a refusal changes nothing; it also guarantees that the kind
  // is valid for the switch below.
  if (!TimetableError(input).isEmpty()) return false;
  // The parts of an interval are added together, so a count left from the former kind would
  // lengthen the new one.
  job.EveryMinutes = job.EveryHours = job.EveryDays = job.EveryWeeks = job.EveryMonths = 0;
  switch (static_cast<IntervalKind>(input.kind)) {
    case IntervalKind::Minutes:
      job.EveryMinutes = input.count;
      break;
    case IntervalKind::Hours:
      job.EveryHours = input.count;
      break;
    case IntervalKind::Days:
      job.EveryDays = input.count;
      break;
    case IntervalKind::Weeks:
      job.EveryWeeks = input.count;
      break;
    case IntervalKind::Months:
      job.EveryMonths = input.count;
      break;
  }
  job.RefusedDays = input.refusedDays & kAllDays;
  // Rebuilding the time from hour, minute and second drops milliseconds; an invalid time counts as
  // midnight.
  const QTime t =
      input.startTime.isValid()
          ? QTime(input.startTime.hour(), input.startTime.minute(), input.startTime.second())
          : QTime(0, 0);
  // The start goes into NextRun first because ScheduleNextRun takes it from the job, along with
  // the interval and refused days stored above.
  job.NextRun = ToDateValue(input.startDate, t);
  job.NextRun = ScheduleNextRun(job);
  return true;
}

}  // namespace qv

#pragma once
// The job editor's timetable page without its widgets: the five interval kinds with their
// texts and count ranges, what the page shows for a job, and the checked store of a
// timetable into the job being edited.
#include <QDate>
#include <QString>
#include <QTime>
#include <QtGlobal>

namespace qv {

struct BackupJob;

// Interval kinds in the order of the kind list.
enum class IntervalKind : int { Minutes = 0, Hours = 1, Days = 2, Weeks = 3, Months = 4 };
constexpr int kIntervalKindCount = 5;

// The kind list's text ("每幾分鐘內備份一次" ...); empty outside 0..4.
QString IntervalKindText(int kind);
// The sentence of a kind ("我要在每　　　　　分鐘內備份一次" ...); empty outside 0..4.
QString IntervalSentence(int kind);
// The run of five full-width spaces where the count box lies over the sentence.
QString IntervalSentenceGap();
// The highest count of a kind's box: 60, 24, 7, 5, 12; 0 outside 0..4.
int IntervalMaximum(int kind);

// The job's count of a kind (EveryMinutes ... EveryMonths).
qint32 IntervalCount(const BackupJob& job, int kind);
// What a kind's count box selects for the job: its count, or 0 when it lies outside the box.
int ShownIntervalCount(const BackupJob& job, int kind);
// The kind the page selects for the job: the last kind whose count is above 0; current when
// every count is 0 or below.
int ShownIntervalKind(const BackupJob& job, int current);

// Week-day captions "星期日" (1) ... "星期六" (7); empty outside 1..7.
QString WeekDayCaption(int weekday);

// What the page holds when a job is applied.
struct TimetableInput {
  int kind = -1;           // the selected kind, -1 for none
  int count = 0;           // the number selected in that kind's box
  QDate startDate;         // the date picker's date
  QTime startTime;         // the time picker's time of day
  qint32 refusedDays = 0;  // bit 2^d for each ticked week day d (1 ... 7)
};

// The message that refuses the input, or an empty text when it may be stored.
QString TimetableError(const TimetableInput& input);

// Checks the input; a refusal (TimetableError) leaves the job untouched. Otherwise stores the
// interval (the other four counts 0), the refused days and NextRun = start date + start time moved
// on by ScheduleNextRun. True when stored.
bool ApplyTimetable(BackupJob& job, const TimetableInput& input);

}  // namespace qv

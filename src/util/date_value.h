#pragma once
// The program's date-time value: days since 1899-12-30 00:00 local wall time, the time of
// day as the fraction; 0 means "no value". Conversions are naive (no time zone, no DST):
// the value is the wall clock's date and time.
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace qv {

using DateValue = double;

// The wall-clock date and time of a QDateTime (its own time spec is not converted).
DateValue ToDateValue(const QDateTime& wallClock);
DateValue ToDateValue(const QDate& date, const QTime& time = QTime(0, 0));
// A QDateTime (Qt::LocalTime) holding the value's wall-clock date and time, rounded to the
// millisecond. Values outside years 100..9999 give an invalid QDateTime.
QDateTime FromDateValue(DateValue value);
// A date of years 100 to 9999 with a time of day: a value FromDateValue turns into a
// date-time (unless that local time does not exist). Needs no time zone.
bool InCalendar(DateValue value);
QDate DatePart(DateValue value);
QTime TimePart(DateValue value);
// Whole-second precision helpers used by file formats that store seconds.
DateValue RoundToSecond(DateValue value);

// Week day 1 (Sunday) ... 7 (Saturday).
int WeekdaySundayFirst(const QDate& date);

}  // namespace qv

#pragma once
// The user's locale and the date, time and number texts built from it. When the system
// locale is C or POSIX, Traditional Chinese (Taiwan) is used.
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

#include "util/date_value.h"

namespace qv {

const QLocale& UserLocale();
// Replaces the user's locale (tests); a default QLocale() argument is not special.
void SetUserLocale(const QLocale& locale);
void ResetUserLocale();

// Qt format patterns of the locale's short date and long time. The day-period letter "B"
// becomes the morning/afternoon designator; time-zone names, and a separator left beside
// them, are left out, since they would not read back.
QString ShortDateFormat();
QString LongTimeFormat();
// The same for any locale.
QString ShortDateFormatOf(const QLocale& locale);
QString LongTimeFormatOf(const QLocale& locale);

QString AmDesignator();
QString PmDesignator();
QString Designator(const QTime& time);

QString ShortDateText(const QDate& date);
QString LongTimeText(const QTime& time);
// The general date-time text: short date, a blank, long time. The date is left out for
// day 0 (1899-12-30) and the time when it is exactly midnight. Only a text that reads back
// to the same second is written: a locale whose own form does not read back (or a value
// whose text does not) gets the fixed form "yyyy-MM-dd HH:mm:ss", left out parts alike.
QString GeneralDateText(DateValue value);
QString GeneralDateText(const QDateTime& wallClock);
// Reads a date text in the general form (also date alone or time alone) of the fixed form
// (a "T" also joins its date and time), of Taiwan (what a run under the C locale writes)
// or of the user's locale, in that order. Whole seconds.
std::optional<DateValue> ParseDateText(const QString& text);
// The year-first forms alone: the fixed form and the Taiwan form, which read the same under
// every locale (no locale writes the day before the month after a leading year).
std::optional<DateValue> ParseYearFirstDateText(const QString& text);
// A text in the general form (or date alone, or time alone) of the given patterns of a locale.
std::optional<DateValue> ParseLocaleDateText(const QString& text, const QLocale& locale,
                                             const QString& dateFormat, const QString& timeFormat);
// The separators of a date pattern and of a time pattern: the quoted characters and those
// that are no ASCII letter, each with how often it stands there (the blanks inside a date
// pattern as one kind). The locale's parser matches them exactly, so a text that lacks some
// separator of the date pattern and some of the time pattern is read by neither, nor by both
// together, and need not be parsed.
class FormSeparators {
 public:
  FormSeparators(const QString& dateFormat, const QString& timeFormat);
  // False when no text of the general form (date alone, time alone, or both) can be this one.
  bool MayBeIn(QStringView text) const;

 private:
  using Counts = std::vector<std::pair<QChar, int>>;
  static Counts Of(const QString& pattern, bool blanks);
  static bool Holds(QStringView text, const Counts& counts);
  Counts date_;
  Counts time_;
};

// The Taiwan general form ("2007/11/23 下午 01:39:58", parts left out as GeneralDateText
// does) whatever the user's locale, in whole seconds; values outside years 100 to 9999 as a
// number.
QString TaiwanDateText(DateValue value);

// Week day 1 (Sunday) ... 7 (Saturday); month 1 ... 12.
QString DayName(int weekdaySundayFirst, bool abbreviated);
QString MonthName(int month, bool abbreviated);

// Numbers with the locale's digit grouping.
QString GroupedInteger(qint64 value);
QString FixedDecimals(double value, int decimals);

}  // namespace qv
